// Integrated and discrete distributions and critical-value rules.
//
// The studentized maximum modulus, the range of k normal values and the
// studentized range have no closed form: each is one instance of the shared
// composite Simpson rule (simpson.hpp) with its own interval, number of
// subintervals and final weight, recomputed on every call.  The binomial, the
// McNemar point probability and the number of runs are sums of logarithmic
// binomial weights.  Two Bonferroni-type probabilities are found by the shared
// bisection inverse; three outlier critical values and the Abbe probability
// are closed formulas.
//
// Accuracy against R: the maximum modulus within 2e-10 (bounded by LogGamma);
// the range and the studentized range within 3e-8 (the constant 2.5066282
// taken for sqrt(2 pi)), 2e-7 with one degree of freedom, and down to 2e-5
// for k = 50, where 100 subintervals no longer resolve the range integrand;
// the binomial weights within 1e-10 relative (LogEuler).  Arithmetic is in
// the order written in each routine, with the library's own exp, log and pow,
// so the three builds agree bit for bit.
//
// NaN in a parameter that is not the search's target (k, nu, the degrees of
// freedom, the level of a critical value) gives NaN before any search.
#include "tavrel.h"

#include "foundations/bisection.hpp"
#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/log_factorial_table.hpp"
#include "foundations/simpson.hpp"
#include "foundations/unit_interval.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using tv::internal::simpson_panel_rule;
using tv::internal::simpson_panels;
using tv::internal::simpson_weight;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLn2 = 0.6931471805599453;  // ln(2) correctly rounded

// The three instances of the Simpson rule: 10001, 501 and 101 integrand values.
constexpr simpson_panels kMaximumModulusRule{1e-15, 100.0, 10000, simpson_weight::times_width_over_six};
constexpr simpson_panels kStudentizedRangeRule{1e-15, 10.000000000000002, 500, simpson_weight::sixth_times_width};
constexpr simpson_panels kNormalRangeRule{-10.0, 10.0, 100, simpson_weight::sixth_times_width};

// Integer counts meet doubles as doubles; k - 1 and the like are formed in
// double so that no 32-bit count can overflow (the values are the same for
// every count a caller can meaningfully pass).
inline double as_double(tv_long n) { return static_cast<double>(n); }

// Upper 10% points of the studentized range with one degree of freedom (T2)
// and the coefficients of its tail 1 - T1/q beyond them, indexed by k - 2.
// The entries for k = 20 complete the table but are never read: k > 19 takes
// the logarithmic tail.
constexpr double kRangeTailStart[19] = {8.929, 13.44, 16.36, 18.49, 20.15, 21.51, 22.64, 23.62, 24.48, 25.24,
                                        25.92, 26.54, 27.1,  27.62, 28.1,  28.54, 28.96, 29.35, 29.71};
constexpr double kRangeTailCoefficient[19] = {
    0.89326883, 1.34139749, 1.6327035,  1.84506031, 2.01134877, 2.14668101, 2.25920652,
    2.357108,   2.4430542,  2.51938913, 2.58709453, 2.64917496, 2.7059518,  2.75694765,
    2.80477208, 2.84883799, 2.89057797, 2.92956265, 2.96534101};

// B(a, b): the binomial coefficient of the runs count, zero outside 0 <= b <= a.
// a and b arrive as 64-bit values so that n - 1 and h - 1 cannot overflow.
// With a table of ln(i!) up to a it is Combination's own expression over the
// same sums, so the same bits in O(1) instead of O(a).
double runs_binomial(std::int64_t a, std::int64_t b, const tv::internal::log_factorial_table& lf) {
    if (b < 0 || b > a) return 0.0;
    if (lf.ok() && a <= lf.top()) return tv::internal::exp((lf[a] - lf[b]) - lf[a - b]);
    return Combination(static_cast<tv_long>(a), static_cast<tv_long>(b));
}

// The largest table of ln(i!) that the runs distribution builds (128 MB):
// beyond it each coefficient is summed afresh.
constexpr std::int64_t kRunsTableTop = std::int64_t{1} << 24;

// 5% critical values of the Tietjen-Moore statistic for n <= 19, by k.
struct TietjenMooreRow {
    int first_n;
    int count;
    double value[17];
};
constexpr TietjenMooreRow kTietjenMooreRows[9] = {
    {3, 17, {0.003, 0.051, 0.125, 0.203, 0.273, 0.326, 0.372, 0.418, 0.454, 0.489, 0.517, 0.54, 0.556, 0.575,
             0.594, 0.608, 0.624}},
    {4, 16, {0.001, 0.018, 0.055, 0.106, 0.146, 0.194, 0.233, 0.27, 0.305, 0.337, 0.363, 0.387, 0.41, 0.427,
             0.447, 0.462}},
    {6, 14, {0.01, 0.032, 0.064, 0.099, 0.129, 0.162, 0.196, 0.224, 0.25, 0.276, 0.3, 0.322, 0.337, 0.354}},
    {8, 12, {0.022, 0.045, 0.07, 0.098, 0.125, 0.15, 0.174, 0.197, 0.219, 0.24, 0.259, 0.277}},
    {10, 10, {0.034, 0.054, 0.076, 0.098, 0.122, 0.14, 0.159, 0.181, 0.2, 0.209}},
    {12, 8, {0.042, 0.06, 0.079, 0.097, 0.115, 0.136, 0.154, 0.168}},
    {14, 6, {0.05, 0.066, 0.082, 0.1, 0.116, 0.13}},
    {16, 4, {0.055, 0.072, 0.086, 0.099}},
    {18, 2, {0.062, 0.074}},  // every k other than 1 to 8
};
// Every row runs to n = 19, so any n from its first n to 19 reads inside it.
constexpr bool rows_end_at_19() {
    for (const auto& row : kTietjenMooreRows)
        if (row.first_n + row.count - 1 != 19) return false;
    return true;
}
static_assert(rows_end_at_19(), "each Tietjen-Moore row covers its first n through 19");
// The pairs (a_k, b_k) of the large-sample form a_k ln(n) - b_k, by k.
constexpr double kTietjenMooreSlope[10] = {0.19418112, 0.25812829, 0.29275863, 0.31458311, 0.3245631,
                                           0.33029662, 0.32887508, 0.32971362, 0.32553272, 0.31999176};
constexpr double kTietjenMooreOffset[10] = {-0.06575383, 0.28278038, 0.49380456, 0.63943566, 0.73176359,
                                            0.79975254, 0.83561828, 0.87499117, 0.89145385, 0.89985535};

}  // namespace

// ---- studentized maximum modulus ----

// The integrand in s: the density of chi/sqrt(nu) (its logarithm offset by
// logc) times P(max |Z_i| <= x s) = (2 Phi(x s) - 1)^k.  P2 is kept above 1 so
// that the logarithm stays finite where Phi(x s) rounds to 1/2 or below.
double TV_STD SMMDensity(double s, double x, double k, double nu, double logc) noexcept {
    const tv::internal::fp_environment_guard fp_environment(s, x, k, nu, logc);
    const double p = NormalDistribution(x * s);
    double p2 = p + p;
    if (p2 <= 1.0) p2 = 1.000000000000001;
    return tv::internal::exp(((tv::internal::log(s) * (nu - 1.0) + logc) - ((0.5 * nu) * s) * s) + tv::internal::log(p2 - 1.0) * k);
}

namespace {

// The Simpson integral as written, which its inverse searches.
double smm_distribution(double k, double nu, double x) noexcept {
    const double logc = ((0.5 * nu) * tv::internal::log(nu) - LogGamma(nu * 0.5)) - kLn2 * ((nu * 0.5) - 1.0);
    return simpson_panel_rule(kMaximumModulusRule, [&](double s) { return SMMDensity(s, x, k, nu, logc); });
}

}  // namespace

// Far in the upper tail the rule's rounding puts the integral up to 2e-10
// above 1: such values are 1.
double TV_STD SMMDistribution(double k, double nu, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(k, nu, x);
    return tv::internal::unit_interval(smm_distribution(k, nu, x));
}

double TV_STD InverseSMMDistribution(double k, double nu, double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(k, nu, p);
    if (std::isnan(k) || std::isnan(nu)) return kNaN;
    return tv::internal::bisection_inverse([&](double x) { return smm_distribution(k, nu, x); }, p, 1.0, 50.0, 1e-6);
}

// ---- range of normal values and the studentized range ----

// The integrand in x: phi(x) up to the constant sqrt(2 pi), times the
// probability that the other k - 1 values fall in [x, x + w].
double TV_STD RangeDensity(double x, double w, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, w, k);
    return tv::internal::pow(NormalDistribution(x + w) - NormalDistribution(x), as_double(k) - 1.0) / tv::internal::exp((x * x) / 2.0);
}

namespace {

// The integral as written; RangeStudentDensity takes its logarithm.
double range_distribution(double w, tv_long k) noexcept {
    const double integral = simpson_panel_rule(kNormalRangeRule, [&](double x) { return RangeDensity(x, w, k); });
    return as_double(k) * integral / 2.5066282;
}

}  // namespace

// The constant 2.5066282 for sqrt(2 pi) puts the integral up to 3e-8 above 1
// (k = 1 everywhere, and large w): such values are 1.  A negative range has
// probability 0 (the integrand's power of a negative difference would give
// values of either sign).
double TV_STD RangeDistribution(double w, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(w, k);
    if (w < 0.0) return 0.0;
    return tv::internal::unit_interval(range_distribution(w, k));
}

double TV_STD RangeStudentDensity(double s, double q, tv_long k, tv_long nu) noexcept {
    const tv::internal::fp_environment_guard fp_environment(s, q, k, nu);
    const double v = as_double(nu);
    return tv::internal::exp(((v - 1.0) * tv::internal::log(s) + tv::internal::log(range_distribution(q * s, k))) - (s * s) * (v * 0.5));
}

// With one degree of freedom the upper tail beyond the 10% point is the
// tabulated 1 - T1/q (2 <= k <= 19) or a logarithmic form in k (k > 19).  The
// table needs k >= 2: for k < 2 the integral is used, as for every other nu.
double TV_STD RangeStudentDistribution(double q, tv_long k, tv_long nu) noexcept {
    const tv::internal::fp_environment_guard fp_environment(q, k, nu);
    if (nu == 1) {
        if (k >= 2 && k <= 19) {
            if (q > kRangeTailStart[k - 2]) return 1.0 - kRangeTailCoefficient[k - 2] / q;
        } else if (k > 19) {
            if (q > 39.91) return 1.0 - (2.3285514134 + 2.3673883676 * tv::internal::log(tv::internal::log10(as_double(k)))) / q;
        }
    }
    const double integral =
        simpson_panel_rule(kStudentizedRangeRule, [&](double s) { return RangeStudentDensity(s, q, k, nu); });
    const double v = as_double(nu);
    const double result =
        integral * tv::internal::exp((v * 0.5) * (tv::internal::log(v) - 0.693147180559945) + 0.693147180559945 - LogGamma(v * 0.5));
    return result > 1.0 ? 0.99999 : result;
}

// ---- Bonferroni-type probabilities ----

// Both searches run over [1e-6, 0.999999]: a true value outside the bracket
// gives no sign change and the search runs to about 0.999999.
double TV_STD DunnDistribution(double q, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(q, k);
    const double kd = as_double(k);
    return tv::internal::bisection_inverse(
        [&](double p) { return std::fabs(InverseNormalDistribution(p / kd / (kd - 1.0))); }, q, 1e-6, 0.999999,
        1e-9);
}

double TV_STD CochranGDistribution(double df1, double df2, double c, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df1, df2, c, k);
    if (std::isnan(df1) || std::isnan(df2)) return kNaN;
    const double kd = as_double(k);
    return tv::internal::bisection_inverse([&](double p) { return InverseFDistribution(df1, df2, p / kd); }, c,
                                           1e-6, 0.999999, 1e-9);
}

// ---- binomial and McNemar ----

double TV_STD BinomialDensity(tv_long k, tv_long n, double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(k, n, p);
    if (n <= 0 || k < 0 || k > n) return 0.0;
    const double nd = as_double(n);
    const double kd = as_double(k);
    const double log_choose = (LogEuler(nd + 1.0) - LogEuler(kd + 1.0)) - LogEuler((nd - kd) + 1.0);
    if (p <= 0.0) return k == 0 ? 1.0 : 0.0;
    if (p >= 1.0) return k == n ? 1.0 : 0.0;
    const double l = (tv::internal::log(1.0 - p) * (nd - kd) + tv::internal::log(p) * kd) + log_choose;
    if (std::fabs(l) < 1e-4) return 1.0;
    if (std::fabs(l) > 100.0) return 0.0;
    return tv::internal::exp(l);
}

namespace {

// Sums BinomialDensity(i, n, p) for i = first .. last in that order, from s.
double add_binomial_densities(double s, std::int64_t first, std::int64_t last, tv_long n, double p) noexcept {
    for (std::int64_t i = first; i <= last; ++i) s = s + BinomialDensity(static_cast<tv_long>(i), n, p);
    return s;
}

// n D(i/n || p), n times the Kullback-Leibler divergence of the proportion
// i/n from p.  Chernoff's bound P(X = i) <= exp(-n D) holds for every i, and
// n D is convex in i with its minimum at i = np.
double binomial_divergence(std::int64_t i, tv_long n, double p) noexcept {
    const double nd = as_double(n);
    const double x = static_cast<double>(i) / nd;
    double d = 0.0;
    if (i > 0) d += x * tv::internal::log(x / p);
    if (i < n) d += (1.0 - x) * tv::internal::log((1.0 - x) / (1.0 - p));
    return nd * d;
}

// The counts i whose density can be non-zero, for 0 < p < 1: BinomialDensity
// returns exactly 0 where its logarithm l is below -100, and l (whose
// rounding error stays below 1e-3 for every 32-bit n) is at most -n D, so
// every i with n D > 200 gives an exact 0.  The window [lo, hi] holds every
// i with n D <= 200; false if the search finds no such i (never expected).
bool binomial_window(tv_long n, double p, std::int64_t* lo, std::int64_t* hi) noexcept {
    constexpr double kOutside = 200.0;
    auto inside = [n, p](std::int64_t i) { return binomial_divergence(i, n, p) <= kOutside; };
    double centre = std::floor(as_double(n) * p);
    if (centre < 0.0) centre = 0.0;
    if (centre > as_double(n)) centre = as_double(n);
    const auto mode = static_cast<std::int64_t>(centre);
    if (!inside(mode)) return false;
    std::int64_t a = 0, b = mode;  // the first inside count lies in [a, b]
    while (a < b) {
        const std::int64_t m = a + (b - a) / 2;
        if (inside(m)) b = m;
        else a = m + 1;
    }
    *lo = a;
    a = mode;
    b = n;  // the last inside count lies in [a, b]
    while (a < b) {
        const std::int64_t m = b - (b - a) / 2;
        if (inside(m)) a = m;
        else b = m - 1;
    }
    *hi = a;
    return true;
}

}  // namespace

// 1 - sum of P(X = i) for i = 0 .. k-1, in that order.  Terms that are exactly
// +0 leave the sum unchanged, so they are skipped without being evaluated:
// those beyond n, those outside the binomial window, and for p <= 0 or p >= 1
// all but the one certain count.  A huge k or n therefore costs at most about
// 40 sqrt(n p (1 - p)) + 400 densities, with the bits of the full loop.  Where
// rounding leaves 1 - S below 0 (S a little above 1), the tail is 0.
double TV_STD BinomialDistribution(tv_long k, tv_long n, double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(k, n, p);
    if (k <= 0 || n <= 0) return 1.0;  // n <= 0: every density is 0
    const std::int64_t last = k - 1 < n ? k - 1 : n;
    double s = 0.0;
    std::int64_t lo = 0, hi = last;
    if (std::isnan(p)) {
        hi = 0;  // the first NaN term decides the sum
    } else if (p <= 0.0) {
        hi = 0;  // only P(X = 0) = 1
    } else if (p >= 1.0) {
        lo = n;  // only P(X = n) = 1
    } else if (!binomial_window(n, p, &lo, &hi)) {
        lo = 0;
        hi = last;
    }
    if (hi > last) hi = last;
    s = add_binomial_densities(s, lo, hi, n, p);
    return tv::internal::unit_interval(1.0 - s);
}

// Below 2^53 the three factorial sums are taken from one running sum, with
// the bits of three LogFactorialD calls at the cost of the largest.
double TV_STD McNemarDistribution(double b, double c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(b, c);
    constexpr double kTwo53 = 9007199254740992.0;
    const double at[3] = {b, b + c, c};
    double lf[3];
    if (at[0] >= kTwo53 || at[1] >= kTwo53 || at[2] >= kTwo53) {
        for (int j = 0; j < 3; ++j) lf[j] = LogFactorialD(at[j]);
    } else {
        tv::internal::log_factorials_in_one_pass(at, 3, lf);
    }
    // Counts of -inf give exp(+inf): kept in [0, 1] as every probability is.
    return tv::internal::unit_interval(tv::internal::exp((((b + c) * (-0.6931471805599453) - lf[0]) + lf[1]) - lf[2]));
}

// ---- number of runs ----

// P(R <= r): the arrangements with i = 2 .. r runs over all C(n1 + n2, n1).
// No arrangement has more than 2 min(n1, n2) + 1 runs; the terms beyond are
// zero in exact arithmetic, and the loop stops there, so a huge r costs
// nothing and a zero coefficient never meets an overflowed one (0 * inf).
double TV_STD InverseSerialDistribution(tv_long n1, tv_long n2, tv_long r) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n1, n2, r);
    const std::int64_t a1 = static_cast<std::int64_t>(n1) - 1;
    const std::int64_t a2 = static_cast<std::int64_t>(n2) - 1;
    const std::int64_t most_runs = 2 * static_cast<std::int64_t>(n1 < n2 ? n1 : n2) + 1;
    const std::int64_t last = r < most_runs ? r : most_runs;
    const std::int64_t top = a1 > a2 ? a1 : a2;
    const tv::internal::log_factorial_table lf(last >= 2 && top <= kRunsTableTop ? top : -1);
    double s = 0.0;
    for (std::int64_t i = 2; i <= last; ++i) {
        double term;
        if (Parity(static_cast<tv_long>(i)) == 1) {
            const std::int64_t h = i / 2;
            term = (2.0 * runs_binomial(a1, h - 1, lf)) * runs_binomial(a2, h - 1, lf);
        } else {
            const std::int64_t h = (i - 1) / 2;
            term = runs_binomial(a1, h - 1, lf) * runs_binomial(a2, h, lf) + runs_binomial(a1, h, lf) * runs_binomial(a2, h - 1, lf);
        }
        s = s + term;
    }
    // n1 + n2 in 32-bit arithmetic, wrapping as the count product rule says.
    // The ratio of rounded logarithmic weights can pass 1 by a few ulps (n1 = 1):
    // kept in [0, 1].
    const tv_long total = tv::internal::add32(n1, n2);
    return tv::internal::unit_interval(s / Combination(total, n1));
}

// ---- critical values for outliers and the Abbe probability ----

// Below the first tabulated n of k's row (3 for k = 1, 2k for k = 2..8, 18
// otherwise) no critical value is tabulated and the result is NaN.
double TV_STD TietjenMooreDistribution(tv_long n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, k);
    if (n > 19) {
        const int pair = (k >= 1 && k <= 9) ? k - 1 : 9;
        return kTietjenMooreSlope[pair] * tv::internal::log(as_double(n)) - kTietjenMooreOffset[pair];
    }
    const TietjenMooreRow& row = kTietjenMooreRows[(k >= 1 && k <= 8) ? k - 1 : 8];
    if (n < row.first_n) return kNaN;
    return row.value[n - row.first_n];
}

double TV_STD ThompsonDistribution(tv_long n, double alpha) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, alpha);
    if (std::isnan(alpha)) return kNaN;
    const double nd = as_double(n);
    const double t = InverseTDistribution(nd - 2.0, 1.0 - alpha * 0.5);
    const double t2 = t * t;
    return std::sqrt(((nd - 1.0) * t2) / ((nd + t2) - 2.0));
}

// q/n is passed to the t inverse as a lower-tail level.  The one-sided Grubbs
// critical value at level a is therefore the value at q = n - a (lower-tail
// level 1 - a/n), the two-sided one at q = n - a/2.  Smaller q (q/n < 0.5)
// put t at the end of its bracket and the result near (n - 1)/sqrt(n).
double TV_STD SmirnovGrubbsDistribution(tv_long n, double q) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, q);
    if (std::isnan(q)) return kNaN;
    const double nd = as_double(n);
    const double t = InverseTDistribution(nd - 2.0, q / nd);
    const double t2 = t * t;
    return (std::sqrt(t2 / ((nd + t2) - 2.0)) * (nd - 1.0)) / std::sqrt(nd);
}

// An approximation to P for the Abbe ratio q of n >= 3 observations; NaN for
// n < 3, where n^2 - 4 is not positive, and for q outside [0, 4], where
// 1 - u^2 is negative.  n^2 is formed in 64-bit arithmetic, so a large n
// cannot wrap.
double TV_STD AbbeDistribution(double q, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(q, n);
    if (n < 3) return kNaN;
    const double u = 1.0 - q / 2.0;
    const double nd = as_double(n);
    const double d = nd + 1.0;
    const std::int64_t n2 = static_cast<std::int64_t>(n) * n;
    const double r = std::sqrt(static_cast<double>(n2 - 1) / static_cast<double>(n2 - 4));
    const double z = std::fabs(std::sqrt(1.0 + nd) * (r * u) / std::sqrt(1.0 - u * u));
    // q = 0 or 4 (|u| = 1) makes z infinite and V the NaN inf - inf; V grows
    // as z^3 there, so P takes its limit, the floor 0.
    if (z == std::numeric_limits<double>::infinity()) return 0.0;
    const double v = ((((((((z * 0.570294294 + 0.447428865) + 0.043600206 / d) - (0.19977566 * z) * z) +
                          (0.318439107 / d) / d) -
                         (0.25529723 * z) / d) +
                        ((0.023582022 * z) * z) * z) -
                       ((0.15260372 / d) / d) / d) -
                      ((0.21264039 * z) / d) / d) +
                     ((0.083785374 * z) * z) / d;
    const double p = 1.0 - v;
    return p < 0.0 ? 0.0 : p;
}
