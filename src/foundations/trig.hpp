// Arctangent, and sine and cosine on [-pi/4, pi/4], in plain double arithmetic.
//
// The C runtimes of the three builds (glibc, and the two mingw runtimes) give
// atan, sin and cos that differ in the last bit for some arguments, so a
// routine that calls them would not agree bit for bit across the DLLs.  These
// kernels use only + - * / on doubles, so every build rounds them alike.
// Method: the classic minimax polynomials (odd polynomial in x^2 for atan after
// reduction to |x| <= 7/16 about 0, 0.5, 1, 1.5 or infinity; Taylor-like
// minimax polynomials for sin and cos).  Accuracy: under 1 ulp against the
// correctly rounded values on the whole range (checked in the tests).
#ifndef TAVREL_TRIG_HPP
#define TAVREL_TRIG_HPP

#include <cstdint>
#include <cstring>

namespace tv::internal {

inline std::uint32_t high_word(double x) noexcept {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return static_cast<std::uint32_t>(b >> 32);
}

// atan(x) for every double x; NaN gives NaN, +-infinity gives +-pi/2.
inline double arctan(double x) noexcept {
    static const double hi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                9.82793723247329054082e-01, 1.57079632679489655800e+00};
    static const double lo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                1.39033110312309984516e-17, 6.12323399573676603587e-17};
    static const double t[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01,
                               1.42857142725034663711e-01,  -1.11111104054623557880e-01,
                               9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                               6.66107313738753120669e-02,  -5.83357013379057348645e-02,
                               4.97687799461593236017e-02,  -3.65315727442169155270e-02,
                               1.62858201153657823623e-02};
    const std::uint32_t hx = high_word(x);
    const std::uint32_t ix = hx & 0x7fffffffu;
    const bool negative = (hx >> 31) != 0;
    if (ix >= 0x44100000u) {  // |x| >= 2^66, infinity or NaN
        if (x != x) return x + x;
        return negative ? -(hi[3] + lo[3]) : hi[3] + lo[3];
    }
    int id;
    if (ix < 0x3fdc0000u) {          // |x| < 0.4375
        if (ix < 0x3e400000u) return x;  // |x| < 2^-27: atan(x) rounds to x
        id = -1;
    } else {
        x = negative ? -x : x;
        if (ix < 0x3ff30000u) {      // |x| < 1.1875
            if (ix < 0x3fe60000u) {  // 7/16 <= |x| < 11/16
                id = 0;
                x = (2.0 * x - 1.0) / (2.0 + x);
            } else {                 // 11/16 <= |x| < 19/16
                id = 1;
                x = (x - 1.0) / (x + 1.0);
            }
        } else if (ix < 0x40038000u) {  // |x| < 2.4375
            id = 2;
            x = (x - 1.5) / (1.0 + 1.5 * x);
        } else {                     // 2.4375 <= |x| < 2^66
            id = 3;
            x = -1.0 / x;
        }
    }
    const double z = x * x;
    const double w = z * z;
    const double s1 = z * (t[0] + w * (t[2] + w * (t[4] + w * (t[6] + w * (t[8] + w * t[10])))));
    const double s2 = w * (t[1] + w * (t[3] + w * (t[5] + w * (t[7] + w * t[9]))));
    if (id < 0) return x - x * (s1 + s2);
    const double r = hi[id] - ((x * (s1 + s2) - lo[id]) - x);
    return negative ? -r : r;
}

// sin(x) for |x| <= pi/4 (slightly beyond is still accurate); NaN gives NaN.
inline double sin_quarter_pi(double x) noexcept {
    const double s1 = -1.66666666666666324348e-01, s2 = 8.33333333332248946124e-03,
                 s3 = -1.98412698298579493134e-04, s4 = 2.75573137070700676789e-06,
                 s5 = -2.50507602534068634195e-08, s6 = 1.58969099521155010221e-10;
    if ((high_word(x) & 0x7fffffffu) < 0x3e400000u) return x;  // |x| < 2^-27
    const double z = x * x;
    const double v = z * x;
    const double r = s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)));
    return x + v * (s1 + z * r);
}

// cos(x) for |x| <= pi/4 (slightly beyond is still accurate); NaN gives NaN.
inline double cos_quarter_pi(double x) noexcept {
    const double c1 = 4.16666666666666019037e-02, c2 = -1.38888888888741095749e-03,
                 c3 = 2.48015872894767294178e-05, c4 = -2.75573143513906633035e-07,
                 c5 = 2.08757232129817482790e-09, c6 = -1.13596475577881948265e-11;
    const std::uint32_t ix = high_word(x) & 0x7fffffffu;
    if (ix < 0x3e400000u) return 1.0;  // |x| < 2^-27
    const double z = x * x;
    const double r = z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6)))));
    if (ix < 0x3fd33333u) return 1.0 - (0.5 * z - z * r);  // |x| < 0.3
    // Split 1 - z/2 as (1 - q) - (z/2 - q) with q = x/4 (or 0.28125 near pi/4),
    // so that the subtraction from 1 is exact.
    double q;
    if (ix > 0x3fe90000u) {
        q = 0.28125;
    } else {
        const std::uint64_t qb = static_cast<std::uint64_t>(ix - 0x00200000u) << 32;
        std::memcpy(&q, &qb, sizeof q);
    }
    const double hz = 0.5 * z - q;
    const double a = 1.0 - q;
    return a - (hz - z * r);
}

}  // namespace tv::internal

#endif
