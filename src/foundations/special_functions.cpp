// Special functions: the two regularised lower incomplete gamma functions, the
// regularised incomplete beta function, two forms of log-gamma, the complete
// beta function, ln(floor(x)!) over doubles, the modified Bessel function I_nu
// by its power series, the gamma function at integers and half-integers, and
// the small helpers PowerOf, Arsh, Parity and Pow(long, long).
//
// Method: each routine evaluates its series, continued fraction or product in
// double precision with the terms, constants and stopping rules in the order
// given beside it, so that every build rounds alike.
//
// Accuracy: ln Gamma is Lanczos' six-term series with its coefficients as
// written, at most about 2.2e-10 absolute for 0 < x < 1000 (1.3e-10 relative);
// LogEuler adds 1.5e-10 from its rounded sqrt(2 pi).  Everything built on it
// inherits that: Gamma(double, double) about 3e-10 absolute, Beta 5e-10
// relative, Bessel 5e-10 relative.  On its series side (x <= a + 1) Gamma
// also neglects a tail of about 7e-14·a, since its terms start at 1/a and the
// series stops at an absolute 1e-12: 6e-10 at a = 1e4, 7e-8 at a = 1e6.  BDistribution reaches 3e-10 while
// B(A, B) > 1e-36; below, its prefactor is the bare Stirling form, too large by
// about (1/12)(1/A + 1/B - 1/(A + B)) relative (1e-3 for shapes near 100).
// GammaIncomplete stops at 1e-6 or 100 steps and loses precision for large
// shapes.  exp, log and sin are the library's own (foundations/elementary.hpp),
// so every result has the same bits in all three builds; sin defers to the C
// runtime beyond about 1.6e6, which LogEuler reaches only below x = -5e5.
//
// Arguments where an iteration as written would never end get one rule:
//   - a NaN argument gives NaN (except where the formula itself defines the
//     NaN value: LogFactorialD and GammaInteger);
//   - an infinite argument gives the limiting value where it is clear
//     (P(a, +inf) = 1, P(+inf, x) = 0, ln Gamma(+inf) = +inf, I_x(+inf, b) = 0,
//     I_x(a, +inf) = 1, B(+inf, b) = 0, Gamma(+inf) = +inf in GammaInteger)
//     and NaN where there is none (P(+inf, +inf), a shape of -inf);
//   - ln(floor(x)!) for x >= 2^53, where a double counter cannot pass x, is
//     ln Gamma(floor(x) + 1) by LogGamma (+inf for x = +inf);
//   - a shape whose reciprocal overflows (0, or a subnormal) is shape 0 in
//     Gamma(double, double): 0 for x < 1e-12, as the formula's own rule says,
//     and 1 otherwise, the limit as a -> 0+;
//   - on the continued fraction's side (x > a + 1) a shape below -1 with
//     x <= 0 gives NaN: there the fraction never meets its test;
//   - every remaining loop has a hard cap far above the number of steps that
//     any argument of the domain needs (the tests run the literal, uncapped
//     loops over a grid and find the same bits), and leaves as soon as its
//     stopping test can no longer be met (a NaN term or fraction).
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/special_functions.hpp"
#include "foundations/unit_interval.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

namespace el = tv::internal;  // exp, log, pow, sin with the same bits in every build

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lanczos coefficients shared by LogGamma and LogEuler.
constexpr double kLanczos[6] = {76.18009173, -86.50532033, 24.01409822,
                                -1.231739516, 0.00120858003, -5.36382e-6};

// Hard caps on the unlimited iterations of Gamma(double, double).  Inside the
// domain (a > 0, 0 <= x finite) the series needs at most about 7e5 terms (a
// near 1e11; from a = 1e12 on its first term is already below 1e-12) and the
// continued fraction at most about 6.5e7 steps (a near 1.3e23 with x just
// above a + 1; from about 1e25 on a few steps, as the fraction itself falls
// below 1e-12).  The caps therefore end only arguments whose stopping test is
// never met, after about two seconds at worst.
constexpr std::int64_t kGammaSeriesCap = std::int64_t{1} << 28;
constexpr std::int64_t kGammaFractionCap = std::int64_t{1} << 28;

// Beyond 2^53 a double counter cannot pass x, so ln(floor(x)!) by summation
// could never end.
constexpr double kTwo53 = 9007199254740992.0;

// The limits that both incomplete gamma functions return for infinite
// arguments (where the formulas would give NaN or never end): P(a, +inf) = 1,
// P(+inf, x) = 0; P(+inf, +inf) and a shape of -inf have none.  Returns
// false when no argument is infinite.
bool gamma_infinite_limit(double a, double x, double* result) noexcept {
    if (x == kInf) {
        *result = a == kInf || a == -kInf ? kNaN : 1.0;
        return true;
    }
    if (a == kInf || a == -kInf) {
        *result = a == kInf ? 0.0 : kNaN;
        return true;
    }
    return false;
}

// Legendre's continued fraction for the upper incomplete gamma function,
// evaluated by normalised three-term recurrences of numerators N and
// denominators D; each line of step() uses the values the lines before it made.
struct GammaFraction {
    double a, x;
    double n0 = 0.0, d0 = 1.0, n1 = 1.0, d1;
    double fac = 1.0;
    GammaFraction(double a_, double x_) noexcept : a(a_), x(x_), d1(x_) {}
    // Step n; when D1 != 0 renormalise and give the new value g, else false.
    bool step(double n, double* g) noexcept {
        n0 = ((n - a) * n0 + n1) * fac;
        d0 = ((n - a) * d0 + d1) * fac;
        n1 = n * n1 * fac + x * n0;
        d1 = n * d1 * fac + x * d0;
        if (d1 == 0.0) return false;
        fac = 1.0 / d1;
        *g = n1 * fac;
        return true;
    }
};

// L = ln(x)·a − x − ln Gamma(a), the logarithm of x^a e^-x / Gamma(a).
double gamma_log_prefactor(double a, double x) noexcept { return (el::log(x) * a - x) - LogGamma(a); }

// ln(floor(x)!) by adding ln(c) for the double counter c = 1, 2, ... while c <= x.
double log_factorial_double(double x) noexcept {
    if (x >= kTwo53) return LogGamma(std::floor(x) + 1.0);  // +inf for x = +inf
    double sum = 0.0;
    for (double c = 1.0; c <= x; c += 1.0) sum = el::log(c) + sum;
    return sum;
}

// The coarse incomplete gamma: tolerance 1e-6, at most 100 steps.
double gamma_incomplete_coarse(double a, double x) noexcept {
    if (std::isnan(a) || std::isnan(x)) return kNaN;  // what the formulas give
    double limit;
    if (gamma_infinite_limit(a, x, &limit)) return limit;
    if (x <= a + 1.0) {
        double del = 1.0 / a;
        double sum = del;
        double ap = a;
        for (int count = 0; count < 100;) {
            ap = ap + 1.0;
            del = (x * del) / ap;
            sum = sum + del;
            if (del < 1e-6) break;
            ++count;
        }
        if (x < 1e-6) return 0.0;
        const double L = gamma_log_prefactor(a, x);
        if (std::fabs(L) >= 500.0) return 0.0;
        return el::exp(L) * sum;
    }
    GammaFraction fraction(a, x);
    double gold = 1.0, g = 1.0;
    for (int n = 1; n <= 100; ++n) {
        if (!fraction.step(static_cast<double>(n), &g)) continue;
        if (std::fabs(gold - g) / gold < 1e-6) break;
        gold = g;
    }
    const double L = gamma_log_prefactor(a, x);
    if (std::fabs(L) >= 500.0) return 1.0;
    return 1.0 - el::exp(L) * g;
}

}  // namespace

double Gamma(double a, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, x);
    if (std::isnan(a) || std::isnan(x)) return kNaN;
    double limit;
    if (gamma_infinite_limit(a, x, &limit)) return limit;
    if (x <= a + 1.0) {
        // The result is 0 for x < 1e-12 whatever the sum, so the series is not run.
        if (x < 1e-12) return 0.0;
        if (1.0 / a == kInf) return 1.0;  // shape +0 or subnormal: every term would be +inf
        double del = 1.0 / a;
        double sum = del;
        double ap = a;
        for (std::int64_t i = 0; i < kGammaSeriesCap; ++i) {
            ap = ap + 1.0;
            del = (x / ap) * del;
            sum = sum + del;
            if (del < 1e-12 || std::isnan(del)) break;
        }
        const double L = gamma_log_prefactor(a, x);
        if (std::fabs(L) >= 500.0) return 0.0;
        return el::exp(L) * sum;
    }
    // Outside the domain: with x = 0 the denominators stay 0 and the stopping
    // test is never reached; with x < 0 (shape below -1) the fraction does
    // not settle.
    if (x <= 0.0) return kNaN;
    GammaFraction fraction(a, x);
    double gold = 1.0, g = 1.0;
    for (std::int64_t n = 1; n <= kGammaFractionCap; ++n) {
        if (!fraction.step(static_cast<double>(n), &g)) continue;
        if (std::fabs(gold - g) < 1e-12) break;
        if (std::isnan(g)) break;  // |gold - g| < 1e-12 can never hold again
        gold = g;
    }
    const double L = gamma_log_prefactor(a, x);
    if (std::fabs(L) >= 500.0) return 1.0;
    return 1.0 - el::exp(L) * g;
}

double TV_STD GammaIncomplete(double a, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, x);
    return gamma_incomplete_coarse(a, x);
}

double TV_STD GammaIncomlete(double a, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, x);
    return gamma_incomplete_coarse(a, x);
}

double tv::internal::incomplete_beta(double a, double b, double x) noexcept {
    // Infinite shapes: the limits (the formula would give NaN); x <= 0 still
    // gives 0 and x >= 1 gives 1.
    if (!std::isnan(x) && (a == kInf || b == kInf)) {
        if (x <= 0.0) return 0.0;
        if (x >= 1.0) return 1.0;
        if (a == kInf && b > 0.0 && b < kInf) return 0.0;
        if (b == kInf && a > 0.0 && a < kInf) return 1.0;
        return kNaN;
    }
    const double s = (1.0 + a) / (1.0 + (a + b));
    double A, B, X;
    bool complement;
    if (x < s) {
        A = a, B = b, X = x, complement = false;
    } else {
        A = b, B = a, X = 1.0 - x, complement = true;
    }
    double e;
    if (X <= 0.0) {
        e = 0.0;
    } else {
        double u1 = 1.0, v1 = 1.0, u2 = 1.0;
        double v2 = 1.0 - (A + B) * X / (1.0 + A);
        double fac = 1.0 / v2;
        double h = u2 * fac;
        for (int m = 1; m <= 100; ++m) {
            const double dm = static_cast<double>(m);
            const double t = 2.0 * dm + A;
            const double d_even = (B - dm) * dm * X / (t - 1.0) / t;
            const double d_odd = -(A + dm) * (A + B + dm) * X / t / (t + 1.0);
            u1 = (d_even * u1 + u2) * fac;
            v1 = (d_even * v1 + v2) * fac;
            u2 = d_odd * u2 * fac + u1;
            v2 = d_odd * v2 * fac + v1;
            if (v2 != 0.0) {
                fac = 1.0 / v2;
                const double h_new = u2 * fac;
                if (std::fabs(h - h_new) < 1e-12) break;  // h keeps its earlier value
                h = h_new;
            }
        }
        const double beta = Beta(A, B);
        if (std::fabs(beta) > 1e-36) {
            e = PowerOf(X, A) / A * PowerOf(1.0 - X, B) / beta * h;
        } else {
            // Stirling form, the terms added left to right.
            e = el::exp((A + B - 0.5) * el::log(A + B) - el::log(A) * (A - 0.5) -
                         el::log(B) * (B - 0.5) + el::log(X) * A + el::log(1.0 - X) * B -
                         el::log(A) - 0.9189385332046727) *
                h;
        }
    }
    return complement ? 1.0 - e : e;
}

// Tiny shapes (a below about 1e-250) put the result 1e-11 above 1, huge ones
// (1e13 and up, where the Stirling prefactor takes over) anywhere: those
// values are kept in [0, 1].
double TV_STD BDistribution(double a, double b, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, x);
    return tv::internal::unit_interval(tv::internal::incomplete_beta(a, b, x));
}

double TV_STD LogGamma(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    if (x == kInf) return kInf;
    double ser = 1.0;
    for (int j = 0; j <= 5; ++j) ser = kLanczos[j] / (static_cast<double>(j) + x) + ser;
    return ((el::log(2.5066282746310007 * ser) - x) - 4.5) + el::log(4.5 + x) * (x - 0.5);
}

double TV_STD LogEuler(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    if (x == kInf) return kInf;
    const bool reflect = !(x >= 1.0);  // x < 1 or NaN
    const double z = reflect ? 1.0 - x : x - 1.0;
    const double h = 0.5 + z;
    const double t = 5.5 + z;
    double ser = 1.0;
    double y = z;
    for (int j = 1; j <= 6; ++j) {
        y = y + 1.0;
        ser = kLanczos[j - 1] / y + ser;
    }
    ser = 2.506628275 * ser;
    const double L = (el::log(ser) + el::log(t) * h) - t;  // ln Gamma(z + 1)
    if (!reflect) return L;
    return (el::log(3.141592653589793 * z) - L) - el::log(el::sin(3.141592653589793 * z));
}

double TV_STD Beta(double a, double b) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b);
    // B(+inf, b) = 0 for b > 0; the formula would give inf - inf.
    if ((a == kInf && b > 0.0) || (b == kInf && a > 0.0)) return 0.0;
    return el::exp((LogGamma(a) + LogGamma(b)) - LogGamma(a + b));
}

double TV_STD LogFactorialD(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return log_factorial_double(x);
}

double TV_STD LogFactorial(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return log_factorial_double(x);
}

double TV_STD Bessel(double nu, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(nu, x);
    // Exactly 50 terms.  ln(i!) is carried as a running sum, which adds ln(1),
    // ..., ln(i) in the same order as LogFactorial(i) and so has the same bits.
    const double log_half_x = el::log(x / 2.0);
    double log_fact = 0.0;
    double sum = 0.0;
    for (int i = 0; i < 50; ++i) {
        if (i >= 1) log_fact = log_fact + el::log(static_cast<double>(i));
        const double two_i = static_cast<double>(2 * i);
        sum = sum + el::exp((two_i + nu) * log_half_x - log_fact -
                             LogGamma((static_cast<double>(i) + nu) + 1.0));
    }
    return sum;
}

double TV_STD GammaInteger(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    double whole;
    const double frac = std::modf(x, &whole);
    double r, k;
    if (frac == 0.0) {
        r = 1.0, k = 2.0;
    } else {
        r = 1.7724538, k = 1.5;
    }
    while (x >= k) {
        r = (k - 1.0) * r;
        k = k + 1.0;
        // Once r overflows it stays +inf; for x >= 2^53 k could never pass x.
        if (r == kInf) break;
    }
    return r;
}

double TV_STD PowerOf(double x, double y) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y);
    if (y == 0.0) return 1.0;
    if (x == 0.0) return 0.0;
    return el::exp(el::log(x) * y);
}

double TV_STD Arsh(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return el::log(std::sqrt(1.0 + x * x) + x);
}

tv_long TV_STD Parity(tv_long n) noexcept { return n == (n / 2) * 2 ? 1 : 0; }

double Pow(tv_long a, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, k);
    // r = a·r, k times.  The product is exact until it leaves the integers
    // below 2^53 and is then rounded step by step; once it is 0 or infinite
    // only its sign can still change, so the remaining steps are counted, not
    // performed (|a| >= 2 overflows within 1100 steps).
    const double da = static_cast<double>(a);
    if (k <= 0) return 1.0;
    if (a == 1) return 1.0;
    if (a == -1) return (k % 2 == 0) ? 1.0 : -1.0;
    double r = 1.0;
    for (tv_long i = 0; i < k; ++i) {
        r = da * r;
        if (r == 0.0 || std::isinf(r)) {
            const tv_long left = k - 1 - i;
            if (da < 0.0 && left % 2 != 0) r = -r;
            break;
        }
    }
    return r;
}
