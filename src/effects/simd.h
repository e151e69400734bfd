// Four-float vectors through the compiler's vector extension (GCC and Clang): plain SSE on
// x86-64, NEON on ARM, scalar code elsewhere. Used where the compiler cannot see the
// parallelism by itself: several filters advancing side by side, one per lane.
#pragma once

#include <cstring>

namespace effects::simd {

typedef float v4sf __attribute__((vector_size(16)));

inline v4sf load(const float* p) {
    v4sf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(float* p, v4sf v) { std::memcpy(p, &v, sizeof v); }
inline v4sf splat(float x) { return v4sf{x, x, x, x}; }
inline v4sf max(v4sf a, v4sf b) { return a > b ? a : b; }
inline v4sf abs(v4sf a) { return a < splat(0.0f) ? -a : a; }
inline float sum(v4sf v) { return (v[0] + v[1]) + (v[2] + v[3]); }
// Rows a, b, c, d become columns: on return a = {a0, b0, c0, d0}, b = {a1, b1, c1, d1}, ...
inline void transpose(v4sf& a, v4sf& b, v4sf& c, v4sf& d) {
    const v4sf t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const v4sf t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const v4sf t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const v4sf t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

inline float maxOf(v4sf v) {
    const float a = v[0] > v[1] ? v[0] : v[1];
    const float b = v[2] > v[3] ? v[2] : v[3];
    return a > b ? a : b;
}

}  // namespace effects::simd
