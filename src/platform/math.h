// Vector maths of the engine.
//
// Conventions (the whole engine and every scene file follow them):
// - Left-handed, Y up, Z forward, X right. A rotation's forward is rotation * (0,0,1).
// - Euler angles are in degrees and applied Z first, then X, then Y (roll, pitch, yaw), so that
//   (pitch, yaw, 0) is "yaw around world up, then pitch around the turned right axis".
// - Matrices are column-major (m[col][row]) and act on column vectors: p' = M * p.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ct {

constexpr float PI = 3.14159265358979323846f;
constexpr float DEG2RAD = PI / 180.0f;
constexpr float RAD2DEG = 180.0f / PI;
constexpr float EPSILON = 1e-6f;

namespace Mathf {
// The low bound is tested first and so wins if lo > hi. A NaN fails both tests and comes back
// unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A t outside 0..1 holds at the nearer end: Lerp(10, 20, 1.5) is 20.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends give 0 instead of a division by zero. Reversed ends work too: InverseLerp(10, 0, 2.5)
// = -7.5 / -10 = 0.75.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Returns the target itself once it is within reach, so repeated steps neither overshoot nor hover
// around it: from 0 to 10 by 3 gives 3, 6, 9, 10. A negative maxDelta moves away from the target.
inline float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
inline float SmoothStep(float a, float b, float t) {
    t = Clamp01(t);
    // The cubic has zero slope at both ends, so motion starts and stops gently: t = 0.25 becomes
    // 0.0625 * 2.5 = 0.15625.
    t = t * t * (3.0f - 2.0f * t);
    return a + (b - a) * t;
}
inline bool Approximately(float a, float b) {
    // The tolerance is relative, with a floor of 0.000008 that rules up to a magnitude of 8, where
    // a relative test would become too strict near zero. At 1000 it is about 0.001.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}
// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4), as the terrain's window maths expects.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// floor rounds downwards, so negative values wrap as well: Repeat(-30, 360) = -30 + 360 = 330. The
// clamp catches rounding just outside the range, so the result can equal length itself. length
// must be above zero.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
// The signed shortest turn from a to b, above -180 and up to 180. From 350 to 10, Repeat gives 20;
// from 10 to 350 it gives 340, which becomes -20. An exact half turn stays +180.
inline float DeltaAngle(float a, float b) {
    float d = Repeat(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
}  // namespace Mathf

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Compares exactly, without tolerance; computed values that should match may still differ in
    // the last bit.
    bool operator==(const Vec2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    float SqrMagnitude() const { return x * x + y * y; }
    // A length of 0.00001 or less gives the zero vector rather than a huge or NaN result, so
    // callers can't assume a unit vector.
    Vec2 Normalized() const { float m = Magnitude(); return m > 1e-5f ? *this / m : Vec2{}; }
    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    // Shortens without turning: (3, 4) with max 2 has length 5 and is scaled by 0.4 to (1.2, 1.6).
    // With max at zero or more, the division is reached only when m is above zero.
    static Vec2 ClampMagnitude(Vec2 v, float max) {
        float m = v.Magnitude();
        return m > max ? v * (max / m) : v;
    }
};
inline Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Implicit, so a Vec2 can be passed where a Vec3 is expected, with z = 0. The way back is
    // explicit because it loses z.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    // An index other than 0 or 1 yields z without a range check; callers keep i within 0..2.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const Vec3&) const = default;
    explicit operator Vec2() const { return {x, y}; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    // Vectors shorter than 0.00001 normalise to zero.
    Vec3 Normalized() const { float m = Magnitude(); return m > 1e-5f ? *this / m : Vec3{}; }
    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 MoveTowards(Vec3 cur, Vec3 target, float maxDelta) {
        Vec3 d = target - cur;
        float m = d.Magnitude();
        // Returning target itself lets callers test arrival with ==. The second test matters for a
        // negative maxDelta, where coinciding points would otherwise divide by zero below.
        if (m <= maxDelta || m < 1e-9f) return target;
        return cur + d / m * maxDelta;
    }
    static Vec3 ClampMagnitude(Vec3 v, float max) {
        float m = v.Magnitude();
        return m > max ? v * (max / m) : v;
    }
    static Vec3 Min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vec3 Max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
    // The unsigned angle in degrees, 0 to 180. The inputs need not be unit length, since the dot
    // product is divided by both lengths, and a vector of almost no length gives 0.
    static float Angle(Vec3 a, Vec3 b) {
        float d = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
        if (d < 1e-15f) return 0;
        // Rounding can push the cosine slightly past 1, where acos returns NaN; the clamp prevents
        // that.
        return std::acos(Mathf::Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * RAD2DEG;
    }
    // Dividing by the squared length means n need not be a unit vector: v = (1, 2, 3) with n = (0,
    // 2, 0) gives 4 / 4 = 1, so (1, 0, 3). An n of almost no length names no plane and v is
    // returned as it is.
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 n) {
        float s = n.SqrMagnitude();
        if (s < 1e-12f) return v;
        return v - n * (Dot(v, n) / s);
    }
    static Vec3 Slerp(Vec3 a, Vec3 b, float t);
    static Vec3 RotateTowards(Vec3 cur, Vec3 target, float maxRadians, float maxMagnitude);
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
};
inline Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(Vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    Vec4 operator+(Vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vec4 operator-(Vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(const Vec4&) const = default;
    Vec3 xyz() const { return {x, y, z}; }
    static float Dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
};

// Channels are not clamped, so sums and products may leave 0..1. Alpha defaults to opaque.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Alpha is scaled with the rest: White() * 0.5 is half transparent as well as grey.
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    bool operator==(const Color&) const = default;
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A rotation as a quaternion. Rotating vectors and measuring angles assume unit length, which no
// constructor enforces; long chains of products drift and need Normalized().
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const Quat&) const = default;
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // a * b applies b first, then a, as with matrices; swapping the operands gives a different
    // rotation.
    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Gives q * v * q⁻¹ through two cross products, without building a matrix; valid only for a
    // unit quaternion. With 90 degrees around Y and v = (0, 0, 1), t is (1.414, 0, 0), t * w is
    // (1, 0, 0) and the last term is (0, 0, -1), so forward turns to (1, 0, 0), right.
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
    // Dividing by the squared length makes this a true inverse for non-unit quaternions too. One
    // of almost no length has no inverse and gives the identity.
    Quat Inverse() const {
        float n = x * x + y * y + z * z + w * w;
        if (n < 1e-12f) return Identity();
        return {-x / n, -y / n, -z / n, w / n};
    }
    Quat Normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        if (n < 1e-12f) return Identity();
        return {x / n, y / n, z / n, w / n};
    }
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // The axis may have any length but needs a direction: a zero axis leaves only w, which is no
    // longer a unit quaternion. The sine and cosine take half the angle because the rotation
    // applies the quaternion twice.
    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 n = axis.Normalized();
        float h = degrees * DEG2RAD * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    // Z, then X, then Y.
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        // Products apply from right to left, so the last factor, the roll, acts first.
        return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    // Angles in [0, 360), the inverse of Euler().
    Vec3 EulerAngles() const;
    static float Angle(Quat a, Quat b) {
        // q and -q are the same rotation, hence the absolute value; the cap keeps acos within its
        // domain.
        float d = std::min(std::fabs(Dot(a, b)), 1.0f);
        // Close to 1, acos turns rounding noise into visible angles, so turns below about 0.16
        // degrees count as 0. A dot product of 0.7071 gives 45 * 2 = 90 degrees.
        return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * RAD2DEG;
    }
    // Forward along `forward`, up as close to `up` as the forward allows. When the two are
    // parallel the up hint is useless; the rotation then turns the shortest way from +Z.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    static Quat FromToRotation(Vec3 from, Vec3 to);
    static Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    static Quat Lerp(Quat a, Quat b, float t);
    // Turns the fraction of the way that maxDegrees covers: 30 of 90 degrees is t = 1/3. The cap
    // at 1 stops it at the target.
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
        float angle = Angle(from, to);
        // Avoids dividing by zero and lands exactly on the target. Since Angle() reports tiny
        // turns as 0, the last 0.16 degrees or so are taken in one step, whatever maxDegrees is.
        if (angle < 1e-6f) return to;
        return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
    }
};

// A new matrix is the identity, so Translate and Scale write only the cells that differ. The
// translation sits in the last column, m[3].
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};  // m[col][row]
    static Mat4 Identity() { return {}; }
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    static Mat4 Translate(Vec3 t) { Mat4 r; r.m[3][0] = t.x; r.m[3][1] = t.y; r.m[3][2] = t.z; return r; }
    static Mat4 Scale(Vec3 s) { Mat4 r; r.m[0][0] = s.x; r.m[1][1] = s.y; r.m[2][2] = s.z; return r; }
    static Mat4 Rotate(Quat q) { return TRS({}, q, {1, 1, 1}); }
    // Left-handed camera looking along +Z mapped to OpenGL clip space (-1..1 depth).
    static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Mat4 Orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    // Each cell is a row of this matrix times a column of o, so (A * B) * v equals A * (B * v):
    // the right-hand matrix acts first.
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
                r.m[c][row] = s;
            }
        return r;
    }
    Vec4 operator*(Vec4 v) const {
        return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
                m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
                m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
                m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
    }
    // Divides by w, as projection matrices need. When w is almost 0, for instance for a point in
    // the camera's own plane, the undivided coordinates are returned instead of infinities.
    Vec3 MultiplyPoint(Vec3 p) const {
        Vec4 r = *this * Vec4(p, 1);
        return std::fabs(r.w) > 1e-12f ? Vec3{r.x / r.w, r.y / r.w, r.z / r.w} : Vec3{r.x, r.y, r.z};
    }
    // Skips the division, so it is right only for matrices that keep w at 1, such as those from
    // Translate and Scale, not for a perspective.
    Vec3 MultiplyPoint3x4(Vec3 p) const { Vec4 r = *this * Vec4(p, 1); return {r.x, r.y, r.z}; }
    // With w = 0 the translation column drops out: directions are rotated and scaled but not
    // moved.
    Vec3 MultiplyVector(Vec3 v) const { Vec4 r = *this * Vec4(v, 0); return {r.x, r.y, r.z}; }
    Mat4 Inverse() const;
    Mat4 Transposed() const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) r.m[c][row] = m[row][c];
        return r;
    }
    // Sixteen floats, column after column, the order OpenGL takes without transposing. The pointer
    // is valid only while the matrix exists.
    const float* Data() const { return &m[0][0]; }
};

struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1};  // normalised by whoever builds it
    // d is a distance only if direction has unit length; otherwise it counts in multiples of that
    // length.
    Vec3 GetPoint(float d) const { return origin + direction * d; }
};

// The engine's random numbers: seedable, one generator per world, so a run with the same seed
// repeats exactly. Not for anything secret.
class Random {
public:
    // The default seed is fixed, so generators built without a seed all produce the same sequence.
    explicit Random(uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }
    void Seed(uint64_t seed) {
        // A zero state would stay zero forever under shifts and xors, so seed 0 is replaced by the
        // default and repeats its sequence.
        state_ = seed ? seed : 0x9E3779B97F4A7C15ull;
        // The first outputs of small, similar seeds are still alike; four discarded steps mix the
        // bits.
        for (int i = 0; i < 4; ++i) Next();
    }
    uint64_t Next() {  // xorshift64*
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        // The multiplication scrambles only the returned number, not the state. Each shift step is
        // reversible, so a non-zero state never becomes zero.
        return state_ * 2685821657736338717ull;
    }
    // Keeps the top 24 bits, as many as a float holds exactly, and divides by 2^24. The largest
    // result, 16777215 / 16777216, therefore doesn't round up to 1.
    float Value() { return static_cast<float>((Next() >> 40) * (1.0 / 16777216.0)); }  // [0,1)
    // [lo, hi] for floats; [lo, hi) for ints (hi exclusive), as level authors expect from index ranges.
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
    // Range(2, 5) adds a remainder of 0, 1 or 2 to lo, giving 2 to 4. An empty or reversed range
    // returns lo without drawing a number, so the sequence does not advance. hi - lo must fit in
    // an int.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo));
    }
    // Draws points in the square until one falls in the circle, about 79 in 100, which spreads
    // them evenly over the area. The number of draws varies, but a given seed still repeats, since
    // braces evaluate x before y.
    Vec2 InsideUnitCircle() {
        for (;;) {
            Vec2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
            if (v.SqrMagnitude() <= 1.0f) return v;
        }
    }
    // The same rejection in a cube, where about 52 in 100 points are kept.
    Vec3 InsideUnitSphere() {
        for (;;) {
            Vec3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
            if (v.SqrMagnitude() <= 1.0f) return v;
        }
    }
    Vec3 OnUnitSphere() {
        for (;;) {
            Vec3 v = InsideUnitSphere();
            // Points within 0.01 of the centre are drawn again, since normalising a very short
            // vector gives a poor direction or zero. Scaling an even spread in the ball out to
            // length 1 favours no direction.
            if (v.SqrMagnitude() > 1e-4f) return v.Normalized();
        }
    }

private:
    // Holds 0 only until the constructor calls Seed().
    uint64_t state_ = 0;
};

}  // namespace ct
