// Logarithm and power of two for per-sample gain work, several times faster than the library
// functions and accurate to about 1e-5 (a thousandth of a decibel), which is far below what a
// level detector needs.
#pragma once

#include <bit>
#include <cstdint>

namespace effects {

// log2(x) for x > 0 (normal floats).
inline float fastLog2(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const float exponent = static_cast<float>(static_cast<int>((bits >> 23) & 0xFF) - 127);
    // Mantissa in [1, 2), moved to [sqrt(1/2), sqrt(2)) so the series below converges fast.
    float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    float e = exponent;
    if (m > 1.41421356f) {
        m *= 0.5f;
        e += 1.0f;
    }
    // ln(m) = 2 atanh(y) with y = (m - 1) / (m + 1), |y| < 0.172.
    const float y = (m - 1.0f) / (m + 1.0f);
    const float y2 = y * y;
    const float lnM = 2.0f * y * (1.0f + y2 * (1.0f / 3.0f + y2 * (1.0f / 5.0f + y2 * (1.0f / 7.0f))));
    return e + lnM * 1.44269504f;
}

// 2^x, saturating below 2^-126 (to 0) and above 2^127.
inline float fastExp2(float x) {
    if (x < -126.0f) return 0.0f;
    if (x > 127.0f) x = 127.0f;
    int whole = static_cast<int>(x);  // rounds towards zero; make it the floor
    if (static_cast<float>(whole) > x) --whole;
    const float f = x - static_cast<float>(whole);  // [0, 1)
    // 2^f = e^(f ln2), Taylor series to the 6th power: error below 2e-6 on [0, 1).
    const float t = f * 0.69314718f;
    const float p = 1.0f + t * (1.0f + t * (0.5f + t * (1.0f / 6.0f + t * (1.0f / 24.0f + t * (1.0f / 120.0f + t * (1.0f / 720.0f))))));
    const auto scale = std::bit_cast<float>(static_cast<std::uint32_t>(whole + 127) << 23);
    return p * scale;
}

constexpr float kDbPerLog2 = 6.0205999f;  // 20 log10(2)

inline float fastLinearToDb(float x) { return kDbPerLog2 * fastLog2(x); }
inline float fastDbToLinear(float db) { return fastExp2(db / kDbPerLog2); }

}  // namespace effects
