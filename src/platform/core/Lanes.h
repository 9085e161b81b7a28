// Three floats in four lanes (the fourth unused) for the few hot loops that walk vertices and
// boxes: a mesh dent reads and writes a few thousand of each. Each lane does what the scalar
// code does, in the same order, so results are bit for bit those of Vec3 arithmetic.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ct::lanes {

typedef float F4 __attribute__((vector_size(16)));

// Built from its parts: going through memory would stall on the narrower stores.
[[gnu::always_inline]] inline F4 Load3(const float* p) {
#if defined(__SSE2__)
    // x and y as one eight-byte load; through memcpy, since p is aligned for floats only.
    double xy;
    __builtin_memcpy(&xy, p, sizeof xy);
    return _mm_movelh_ps(_mm_castpd_ps(_mm_set_sd(xy)), _mm_load_ss(p + 2));
#else
    return F4{p[0], p[1], p[2], 0};
#endif
}

[[gnu::always_inline]] inline void Store3(float* p, F4 v) {
    p[0] = v[0];
    p[1] = v[1];
    p[2] = v[2];
}

// a < b ? a : b and a > b ? a : b, lane by lane (std::min(b, a) and std::max(b, a)).
[[gnu::always_inline]] inline F4 Min4(F4 a, F4 b) {
#if defined(__SSE2__)
    return _mm_min_ps(a, b);
#else
    return a < b ? a : b;
#endif
}

[[gnu::always_inline]] inline F4 Max4(F4 a, F4 b) {
#if defined(__SSE2__)
    return _mm_max_ps(a, b);
#else
    return a > b ? a : b;
#endif
}

// Whether the first three lanes are equal.
[[gnu::always_inline]] inline bool Same3(F4 a, F4 b) {
#if defined(__SSE2__)
    return (_mm_movemask_ps(_mm_cmpeq_ps(a, b)) & 7) == 7;
#else
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
#endif
}

// Bit k set for each of the first three lanes where a and b are equal.
[[gnu::always_inline]] inline int SameMask(F4 a, F4 b) {
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_cmpeq_ps(a, b)) & 7;
#else
    return (a[0] == b[0]) | (a[1] == b[1]) << 1 | (a[2] == b[2]) << 2;
#endif
}

// Bit k set when lane k of a is below lane k of b.
[[gnu::always_inline]] inline int LessMask(F4 a, F4 b) {
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_cmplt_ps(a, b));
#else
    return (a[0] < b[0]) | (a[1] < b[1]) << 1 | (a[2] < b[2]) << 2 | (a[3] < b[3]) << 3;
#endif
}

// Bit k set for each of the first three lanes where a moves to b strictly inside (lo, hi), or not
// at all.
[[gnu::always_inline]] inline int StaysInside(F4 a, F4 b, F4 lo, F4 hi) {
#if defined(__SSE2__)
    __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(a, lo), _mm_cmplt_ps(a, hi)), _mm_and_ps(_mm_cmpgt_ps(b, lo), _mm_cmplt_ps(b, hi)));
    return _mm_movemask_ps(_mm_or_ps(in, _mm_cmpeq_ps(a, b))) & 7;
#else
    int m = 0;
    for (int k = 0; k < 3; ++k) m |= ((a[k] > lo[k] && a[k] < hi[k] && b[k] > lo[k] && b[k] < hi[k]) || a[k] == b[k]) << k;
    return m;
#endif
}

// Each lane's square root, as std::sqrt gives it.
[[gnu::always_inline]] inline F4 Sqrt4(F4 a) {
#if defined(__SSE2__)
    return _mm_sqrt_ps(a);
#else
    return F4{__builtin_sqrtf(a[0]), __builtin_sqrtf(a[1]), __builtin_sqrtf(a[2]), __builtin_sqrtf(a[3])};
#endif
}

// Cross(a, b) as Vec3 computes it.
[[gnu::always_inline]] inline F4 Cross4(F4 a, F4 b) {
    F4 ayzx = __builtin_shufflevector(a, a, 1, 2, 0, 3), azxy = __builtin_shufflevector(a, a, 2, 0, 1, 3);
    F4 byzx = __builtin_shufflevector(b, b, 1, 2, 0, 3), bzxy = __builtin_shufflevector(b, b, 2, 0, 1, 3);
    return ayzx * bzxy - azxy * byzx;
}

}  // namespace ct::lanes
