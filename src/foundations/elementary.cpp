// Elementary functions with the same bits in every build (see elementary.hpp).
//
// The methods are the classic Sun ones: exp reduces x = k ln2 + r with a two-
// part ln2 and evaluates a rational approximation of r; log splits off the
// exponent and evaluates log(1 + f) through s = f/(2 + f); pow forms log2|x|
// in extra precision, multiplies by y in extra precision and exponentiates;
// sin and cos reduce by pi/2 in three parts and evaluate kernel polynomials
// on [-pi/4, pi/4].  Every constant is given with its bit pattern.
#include "foundations/elementary.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tv::internal {
namespace {

inline std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline double of_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
inline std::int32_t high_word(double x) { return static_cast<std::int32_t>(bits_of(x) >> 32); }
inline std::uint32_t low_word(double x) { return static_cast<std::uint32_t>(bits_of(x)); }
inline double from_words(std::int32_t hi, std::uint32_t lo) {
    return of_bits((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) | lo);
}
inline double with_high(double x, std::int32_t hi) { return from_words(hi, low_word(x)); }
inline double with_low_zero(double x) { return from_words(high_word(x), 0); }
// Adds k to the binary exponent field, the result staying normal.
inline double add_exponent(double x, std::int32_t k) {
    return with_high(x, static_cast<std::int32_t>(static_cast<std::uint32_t>(high_word(x)) +
                                                  (static_cast<std::uint32_t>(k) << 20)));
}

constexpr double kHuge = 1.0e300;                    // 7E37E43C 8800759C
constexpr double kTiny = 1.0e-300;                   // 01A56E1F C2F8F359
constexpr double kTwo54 = 1.80143985094819840000e+16;  // 43500000 00000000
constexpr double kTwoM54 = 5.55111512312578270212e-17; // 3C900000 00000000

// x * 2^n for any n, with one rounding when the result is subnormal.
double scale_by_power_of_two(double x, int n) {
    std::int32_t hx = high_word(x);
    int k = (hx & 0x7ff00000) >> 20;
    if (k == 0) {  // zero or subnormal x
        if (((hx & 0x7fffffff) | low_word(x)) == 0) return x;
        x *= kTwo54;
        hx = high_word(x);
        k = ((hx & 0x7ff00000) >> 20) - 54;
    }
    if (k == 0x7ff) return x + x;
    if (n > 50000 || k + n > 0x7fe) return kHuge * std::copysign(kHuge, x);
    if (n < -50000) return kTiny * std::copysign(kTiny, x);
    k += n;
    if (k > 0) return with_high(x, (hx & static_cast<std::int32_t>(0x800fffff)) | (k << 20));
    if (k <= -54) return kTiny * std::copysign(kTiny, x);
    k += 54;
    return with_high(x, (hx & static_cast<std::int32_t>(0x800fffff)) | (k << 20)) * kTwoM54;
}

// The rational approximation shared by exp and pow: coefficients of
// R(r^2) ~ r (e^r + 1)/(e^r - 1) - 2.
constexpr double P1 = 1.66666666666666019037e-01;   // 3FC55555 5555553E
constexpr double P2 = -2.77777777770155933842e-03;  // BF66C16C 16BEBD93
constexpr double P3 = 6.61375632143793436117e-05;   // 3F11566A AF25DE2C
constexpr double P4 = -1.65339022054652515390e-06;  // BEBBBD41 C5D26BF1
constexpr double P5 = 4.13813679705723846039e-08;   // 3E663769 72BEA4D0

inline double exp_kernel_c(double r) {
    const double t = r * r;
    return r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
}

// log(1 + f) polynomial of log: coefficients of R(s^2) with s = f/(2 + f).
constexpr double Lg1 = 6.666666666666735130e-01;  // 3FE55555 55555593
constexpr double Lg2 = 3.999999999940941908e-01;  // 3FD99999 9997FA04
constexpr double Lg3 = 2.857142874366239149e-01;  // 3FD24924 94229359
constexpr double Lg4 = 2.222219843214978396e-01;  // 3FCC71C5 1D8E78AF
constexpr double Lg5 = 1.818357216161805012e-01;  // 3FC74664 96CB03DE
constexpr double Lg6 = 1.531383769920937332e-01;  // 3FC39A09 D078C69F
constexpr double Lg7 = 1.479819860511658591e-01;  // 3FC2F112 DF3E5244

constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 3FE62E42 FEE00000
constexpr double kLn2Lo = 1.90821492927058770002e-10;  // 3DEA39EF 35793C76

// sin and cos kernels on [-pi/4, pi/4]; x + y is the reduced argument.
constexpr double S1 = -1.66666666666666324348e-01;  // BFC55555 55555549
constexpr double S2 = 8.33333333332248946124e-03;   // 3F811111 1110F8A6
constexpr double S3 = -1.98412698298579493134e-04;  // BF2A01A0 19C161D5
constexpr double S4 = 2.75573137070700676789e-06;   // 3EC71DE3 57B1FE7D
constexpr double S5 = -2.50507602534068634195e-08;  // BE5AE5E6 8A2B9CEB
constexpr double S6 = 1.58969099521155010221e-10;   // 3DE5D93A 5ACFD57C

double kernel_sin(double x, double y, bool has_tail) {
    const std::int32_t ix = high_word(x) & 0x7fffffff;
    if (ix < 0x3e400000 && static_cast<int>(x) == 0) return x;  // |x| < 2^-27
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    if (!has_tail) return x + v * (S1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

constexpr double C1 = 4.16666666666666019037e-02;   // 3FA55555 5555554C
constexpr double C2 = -1.38888888888741095749e-03;  // BF56C16C 16C15177
constexpr double C3 = 2.48015872894767294178e-05;   // 3EFA01A0 19CB1590
constexpr double C4 = -2.75573143513906633035e-07;  // BE927E4F 809C52AD
constexpr double C5 = 2.08757232129817482790e-09;   // 3E21EE9E BDB4B1C4
constexpr double C6 = -1.13596475577881948265e-11;  // BDA8FAE9 BE8838D4

double kernel_cos(double x, double y) {
    const std::int32_t ix = high_word(x) & 0x7fffffff;
    if (ix < 0x3e400000 && static_cast<int>(x) == 0) return 1.0;  // |x| < 2^-27
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    if (ix < 0x3FD33333) return 1.0 - (0.5 * z - (z * r - x * y));  // |x| < 0.3
    const double qx = ix > 0x3fe90000 ? 0.28125 : from_words(ix - 0x00200000, 0);  // x/4 rounded down
    const double hz = 0.5 * z - qx;
    const double a = 1.0 - qx;
    return a - (hz - (z * r - x * y));
}

constexpr double kInvPio2 = 6.36619772367581382433e-01;  // 3FE45F30 6DC9C883
constexpr double kPio2_1 = 1.57079632673412561417e+00;   // 3FF921FB 54400000
constexpr double kPio2_1t = 6.07710050650619224932e-11;  // 3DD0B461 1A626331
constexpr double kPio2_2 = 6.07710050630396597660e-11;   // 3DD0B461 1A600000
constexpr double kPio2_2t = 2.02226624879595063154e-21;  // 3BA3198A 2E037073
constexpr double kPio2_3 = 2.02226624871116645580e-21;   // 3BA3198A 2E000000
constexpr double kPio2_3t = 8.47842766036889956997e-32;  // 397B839A 252049C1

// Largest |x| whose reduction by the three-part pi/2 stays exact: 2^20 pi/2.
constexpr std::int32_t kReduceLimitHigh = 0x413921fb;

// x = n pi/2 + (y0 + y1) with |y0 + y1| <= pi/4, for pi/4 < |x| < 2^20 pi/2.
int reduce_by_pio2(double x, double& y0, double& y1) {
    const std::int32_t hx = high_word(x);
    const std::int32_t ix = hx & 0x7fffffff;
    const double t = std::fabs(x);
    const int n = static_cast<int>(t * kInvPio2 + 0.5);
    const double fn = n;
    double r = t - fn * kPio2_1;
    double w = fn * kPio2_1t;  // the first part is exact for |n| < 2^20
    const std::int32_t j = ix >> 20;
    y0 = r - w;
    std::int32_t i = j - ((high_word(y0) >> 20) & 0x7ff);
    if (i > 16) {  // cancellation of more than 16 bits: use the second part
        double u = r;
        w = fn * kPio2_2;
        r = u - w;
        w = fn * kPio2_2t - ((u - r) - w);
        y0 = r - w;
        i = j - ((high_word(y0) >> 20) & 0x7ff);
        if (i > 49) {  // and the third
            u = r;
            w = fn * kPio2_3;
            r = u - w;
            w = fn * kPio2_3t - ((u - r) - w);
            y0 = r - w;
        }
    }
    y1 = (r - y0) - w;
    if (hx < 0) {
        y0 = -y0;
        y1 = -y1;
        return -n;
    }
    return n;
}

}  // namespace

double exp(double x) noexcept {
    constexpr double kOverflow = 7.09782712893383973096e+02;    // 40862E42 FEFA39EF
    constexpr double kUnderflow = -7.45133219101941108420e+02;  // C0874910 D52D3051
    constexpr double kInvLn2 = 1.44269504088896338700e+00;      // 3FF71547 652B82FE
    constexpr double kTwoM1000 = 9.33263618503218878990e-302;   // 01700000 00000000

    std::int32_t hx = high_word(x);
    const int negative = (hx >> 31) & 1;
    hx &= 0x7fffffff;

    if (hx >= 0x40862E42) {  // |x| >= 709.78
        if (hx >= 0x7ff00000) {
            if (((hx & 0xfffff) | low_word(x)) != 0) return x + x;  // NaN
            return negative ? 0.0 : x;                               // e^-inf = 0, e^inf = inf
        }
        if (x > kOverflow) return kHuge * kHuge;
        if (x < kUnderflow) return kTwoM1000 * kTwoM1000;
    }

    double hi = 0.0, lo = 0.0;
    int k = 0;
    if (hx > 0x3fd62e42) {    // |x| > ln2 / 2
        if (hx < 0x3FF0A2B2) {  // and |x| < 1.5 ln2
            hi = negative ? x + kLn2Hi : x - kLn2Hi;
            lo = negative ? -kLn2Lo : kLn2Lo;
            k = negative ? -1 : 1;
        } else {
            k = static_cast<int>(kInvLn2 * x + (negative ? -0.5 : 0.5));
            const double t = k;
            hi = x - t * kLn2Hi;
            lo = t * kLn2Lo;
        }
        x = hi - lo;
    } else if (hx < 0x3e300000) {  // |x| < 2^-28
        if (kHuge + x > 1.0) return 1.0 + x;
    }

    const double c = exp_kernel_c(x);
    if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
    const double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);
    if (k >= -1021) return add_exponent(y, k);
    return add_exponent(y, k + 1000) * kTwoM1000;
}

double log(double x) noexcept {
    std::int32_t hx = high_word(x);
    const std::uint32_t lx = low_word(x);
    int k = 0;
    if (hx < 0x00100000) {  // x < 2^-1022
        if (((hx & 0x7fffffff) | lx) == 0) return -kTwo54 / 0.0;  // log(+-0) = -inf
        if (hx < 0) return (x - x) / 0.0;                         // log(x < 0) = NaN
        k -= 54;                                                   // subnormal: scale up
        x *= kTwo54;
        hx = high_word(x);
    }
    if (hx >= 0x7ff00000) return x + x;
    k += (hx >> 20) - 1023;
    hx &= 0x000fffff;
    const std::int32_t i = (hx + 0x95f64) & 0x100000;
    x = with_high(x, hx | (i ^ 0x3ff00000));  // x or x/2, in [sqrt(2)/2, sqrt(2))
    k += i >> 20;
    const double f = x - 1.0;
    const double dk = k;

    if ((0x000fffff & (2 + hx)) < 3) {  // |f| < 2^-20
        if (f == 0.0) return k == 0 ? 0.0 : dk * kLn2Hi + dk * kLn2Lo;
        const double R = f * f * (0.5 - 0.33333333333333333 * f);
        if (k == 0) return f - R;
        return dk * kLn2Hi - ((R - dk * kLn2Lo) - f);
    }
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const std::int32_t i1 = hx - 0x6147a;
    const std::int32_t j1 = 0x6b851 - hx;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double R = t2 + t1;
    if ((i1 | j1) > 0) {
        const double hfsq = 0.5 * f * f;
        if (k == 0) return f - (hfsq - s * (hfsq + R));
        return dk * kLn2Hi - ((hfsq - (s * (hfsq + R) + dk * kLn2Lo)) - f);
    }
    if (k == 0) return f - s * (f - R);
    return dk * kLn2Hi - ((s * (f - R) - dk * kLn2Lo) - f);
}

double log10(double x) noexcept {
    constexpr double kInvLn10 = 4.34294481903251816668e-01;   // 3FDBCB7B 1526E50E
    constexpr double kLog10_2Hi = 3.01029995663611771306e-01;  // 3FD34413 509F6000
    constexpr double kLog10_2Lo = 3.69423907715893078616e-13;  // 3D59FEF3 11F12B36

    std::int32_t hx = high_word(x);
    const std::uint32_t lx = low_word(x);
    int k = 0;
    if (hx < 0x00100000) {
        if (((hx & 0x7fffffff) | lx) == 0) return -kTwo54 / 0.0;
        if (hx < 0) return (x - x) / 0.0;
        k -= 54;
        x *= kTwo54;
        hx = high_word(x);
    }
    if (hx >= 0x7ff00000) return x + x;
    k += (hx >> 20) - 1023;
    const int i = k < 0 ? 1 : 0;
    hx = (hx & 0x000fffff) | ((0x3ff - i) << 20);
    const double y = k + i;
    x = with_high(x, hx);
    const double z = y * kLog10_2Lo + kInvLn10 * log(x);
    return z + y * kLog10_2Hi;
}

double pow(double x, double y) noexcept {
    constexpr double bp[] = {1.0, 1.5};
    constexpr double dp_h[] = {0.0, 5.84962487220764160156e-01};  // 3FE2B803 40000000
    constexpr double dp_l[] = {0.0, 1.35003920212974897128e-08};  // 3E4CFDEB 43CFD006
    constexpr double kTwo53 = 9007199254740992.0;                 // 43400000 00000000
    // Coefficients of (3/2)(log(x) - 2s - (2/3)s^3).
    constexpr double L1 = 5.99999999999994648725e-01;  // 3FE33333 33333303
    constexpr double L2 = 4.28571428578550184252e-01;  // 3FDB6DB6 DB6FABFF
    constexpr double L3 = 3.33333329818377432918e-01;  // 3FD55555 518F264D
    constexpr double L4 = 2.72728123808534006489e-01;  // 3FD17460 A91D4101
    constexpr double L5 = 2.30660745775561754067e-01;  // 3FCD864A 93C9DB65
    constexpr double L6 = 2.06975017800338417784e-01;  // 3FCA7E28 4A454EEF
    constexpr double lg2 = 6.93147180559945286227e-01;     // 3FE62E42 FEFA39EF
    constexpr double lg2_h = 6.93147182464599609375e-01;   // 3FE62E43 00000000
    constexpr double lg2_l = -1.90465429995776804525e-09;  // BE205C61 0CA86C39
    constexpr double ovt = 8.0085662595372944372e-17;      // 3C971547 652B82FE
    constexpr double cp = 9.61796693925975554329e-01;      // 3FEEC709 DC3A03FD  2/(3 ln2)
    constexpr double cp_h = 9.61796700954437255859e-01;    // 3FEEC709 E0000000
    constexpr double cp_l = -7.02846165095275826516e-09;   // BE3E2FE0 145B01F5
    constexpr double ivln2 = 1.44269504088896338700e+00;   // 3FF71547 652B82FE
    constexpr double ivln2_h = 1.44269502162933349609e+00; // 3FF71547 60000000
    constexpr double ivln2_l = 1.92596299112661746887e-08; // 3E54AE0B F85DDF44

    const std::int32_t hx = high_word(x), hy = high_word(y);
    const std::uint32_t lx = low_word(x), ly = low_word(y);
    std::int32_t ix = hx & 0x7fffffff;
    const std::int32_t iy = hy & 0x7fffffff;

    if ((iy | ly) == 0) return 1.0;  // x^0 = 1, even for NaN x
    if (x == 1.0) return 1.0;        // 1^y = 1, even for NaN y
    if (ix > 0x7ff00000 || (ix == 0x7ff00000 && lx != 0) || iy > 0x7ff00000 || (iy == 0x7ff00000 && ly != 0))
        return x + y;

    // For x < 0: is y an odd integer (1), an even integer (2) or neither (0)?
    int yisint = 0;
    if (hx < 0) {
        if (iy >= 0x43400000) {
            yisint = 2;  // |y| >= 2^53: even
        } else if (iy >= 0x3ff00000) {
            const int k = (iy >> 20) - 0x3ff;
            if (k > 20) {
                const std::uint32_t j = ly >> (52 - k);
                if ((j << (52 - k)) == ly) yisint = 2 - static_cast<int>(j & 1);
            } else if (ly == 0) {
                const std::uint32_t j = static_cast<std::uint32_t>(iy) >> (20 - k);
                if ((j << (20 - k)) == static_cast<std::uint32_t>(iy)) yisint = 2 - static_cast<int>(j & 1);
            }
        }
    }

    if (ly == 0) {
        if (iy == 0x7ff00000) {  // y = +-inf
            if (((ix - 0x3ff00000) | static_cast<std::int32_t>(lx)) == 0) return 1.0;  // (-1)^+-inf = 1
            if (ix >= 0x3ff00000) return hy >= 0 ? y : 0.0;  // |x| > 1
            return hy < 0 ? -y : 0.0;                        // |x| < 1
        }
        if (iy == 0x3ff00000) return hy < 0 ? 1.0 / x : x;  // y = +-1
        if (hy == 0x40000000) return x * x;                 // y = 2
        if (hy == 0x3fe00000 && hx >= 0) return std::sqrt(x);  // y = 0.5, x >= +0
    }

    double ax = std::fabs(x);
    if (lx == 0 && (ix == 0x7ff00000 || ix == 0 || ix == 0x3ff00000)) {  // x = +-0, +-inf, +-1
        double z = ax;
        if (hy < 0) z = 1.0 / z;
        if (hx < 0) {
            if (((ix - 0x3ff00000) | yisint) == 0) {
                z = (z - z) / (z - z);  // (-1)^non-integer is NaN
            } else if (yisint == 1) {
                z = -z;
            }
        }
        return z;
    }

    const bool x_negative = hx < 0;
    if (x_negative && yisint == 0) return (x - x) / (x - x);  // (x < 0)^non-integer
    const double sign = (x_negative && yisint == 1) ? -1.0 : 1.0;

    double t1, t2;
    if (iy > 0x41e00000) {      // |y| > 2^31
        if (iy > 0x43f00000) {  // |y| > 2^64: certain over- or underflow
            if (ix <= 0x3fefffff) return hy < 0 ? kHuge * kHuge : kTiny * kTiny;
            if (ix >= 0x3ff00000) return hy > 0 ? kHuge * kHuge : kTiny * kTiny;
        }
        if (ix < 0x3fefffff) return hy < 0 ? sign * kHuge * kHuge : sign * kTiny * kTiny;
        if (ix > 0x3ff00000) return hy > 0 ? sign * kHuge * kHuge : sign * kTiny * kTiny;
        // |1 - x| <= 2^-20: log(x) by its series.
        const double t = ax - 1.0;
        const double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
        const double u = ivln2_h * t;
        const double v = t * ivln2_l - w * ivln2;
        t1 = with_low_zero(u + v);
        t2 = v - (t1 - u);
    } else {
        int n = 0;
        if (ix < 0x00100000) {  // subnormal x
            ax *= kTwo53;
            n -= 53;
            ix = high_word(ax);
        }
        n += (ix >> 20) - 0x3ff;
        const std::int32_t j = ix & 0x000fffff;
        int k;
        ix = j | 0x3ff00000;
        if (j <= 0x3988E) {
            k = 0;  // |x| < sqrt(3/2)
        } else if (j < 0xBB67A) {
            k = 1;  // |x| < sqrt(3)
        } else {
            k = 0;
            n += 1;
            ix -= 0x00100000;
        }
        ax = with_high(ax, ix);

        // ss = s_h + s_l = (x - 1)/(x + 1) or (x - 1.5)/(x + 1.5)
        double u = ax - bp[k];
        double v = 1.0 / (ax + bp[k]);
        const double ss = u * v;
        const double s_h = with_low_zero(ss);
        double t_h = from_words(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18), 0);
        double t_l = ax - (t_h - bp[k]);
        const double s_l = v * ((u - s_h * t_h) - s_h * t_l);
        // log(ax)
        double s2 = ss * ss;
        double r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
        r += s_l * (s_h + ss);
        s2 = s_h * s_h;
        t_h = with_low_zero(3.0 + s2 + r);
        t_l = r - ((t_h - 3.0) - s2);
        u = s_h * t_h;
        v = s_l * t_h + t_l * ss;
        const double p_h = with_low_zero(u + v);
        const double p_l = v - (p_h - u);
        const double z_h = cp_h * p_h;
        const double z_l = cp_l * p_h + p_l * cp + dp_l[k];
        // log2(ax) = n + dp_h + z_h + z_l
        const double t = n;
        t1 = with_low_zero(((z_h + z_l) + dp_h[k]) + t);
        t2 = z_l - (((t1 - t) - dp_h[k]) - z_h);
    }

    // (y1 + y2)(t1 + t2), y1 being y with its low word cleared.
    const double y1 = with_low_zero(y);
    const double p_l = (y - y1) * t1 + y * t2;
    double p_h = y1 * t1;
    double z = p_l + p_h;
    std::int32_t j = high_word(z);
    const std::int32_t i = static_cast<std::int32_t>(low_word(z));
    if (j >= 0x40900000) {  // z >= 1024
        if (((j - 0x40900000) | i) != 0) return sign * kHuge * kHuge;
        if (p_l + ovt > z - p_h) return sign * kHuge * kHuge;
    } else if ((j & 0x7fffffff) >= 0x4090cc00) {  // z <= -1075
        if (((j - static_cast<std::int32_t>(0xc090cc00)) | i) != 0) return sign * kTiny * kTiny;
        if (p_l <= z - p_h) return sign * kTiny * kTiny;
    }

    // 2^(p_h + p_l)
    const std::int32_t iz = j & 0x7fffffff;
    int k = (iz >> 20) - 0x3ff;
    int n = 0;
    if (iz > 0x3fe00000) {  // |z| > 0.5: n = nearest integer to z
        n = j + (0x00100000 >> (k + 1));
        k = ((n & 0x7fffffff) >> 20) - 0x3ff;
        const double t = from_words(n & ~(0x000fffff >> k), 0);
        n = ((n & 0x000fffff) | 0x00100000) >> (20 - k);
        if (j < 0) n = -n;
        p_h -= t;
    }
    const double t = with_low_zero(p_l + p_h);
    const double u = t * lg2_h;
    const double v = (p_l - (t - p_h)) * lg2 + t * lg2_l;
    z = u + v;
    const double w = v - (z - u);
    const double c = exp_kernel_c(z);
    const double r = (z * c) / (c - 2.0) - (w + z * w);
    z = 1.0 - (r - z);
    j = high_word(z) + static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 20);
    if ((j >> 20) <= 0) {
        z = scale_by_power_of_two(z, n);  // subnormal result
    } else {
        z = add_exponent(z, n);
    }
    return sign * z;
}

double sin(double x) noexcept {
    const std::int32_t ix = high_word(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) return kernel_sin(x, 0.0, false);  // |x| <= pi/4
    if (ix >= 0x7ff00000) return x - x;                       // NaN or inf
    if (ix >= kReduceLimitHigh) return std::sin(x);
    double y0, y1;
    const int n = reduce_by_pio2(x, y0, y1);
    switch (n & 3) {
        case 0: return kernel_sin(y0, y1, true);
        case 1: return kernel_cos(y0, y1);
        case 2: return -kernel_sin(y0, y1, true);
        default: return -kernel_cos(y0, y1);
    }
}

double cos(double x) noexcept {
    const std::int32_t ix = high_word(x) & 0x7fffffff;
    if (ix <= 0x3fe921fb) return kernel_cos(x, 0.0);
    if (ix >= 0x7ff00000) return x - x;
    if (ix >= kReduceLimitHigh) return std::cos(x);
    double y0, y1;
    const int n = reduce_by_pio2(x, y0, y1);
    switch (n & 3) {
        case 0: return kernel_cos(y0, y1);
        case 1: return -kernel_sin(y0, y1, true);
        case 2: return -kernel_cos(y0, y1);
        default: return kernel_sin(y0, y1, true);
    }
}

}  // namespace tv::internal
