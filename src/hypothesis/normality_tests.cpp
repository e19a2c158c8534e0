// One-sample tests of normality from the empirical distribution function and
// from sample moments.
//
// The distribution-function tests (Anderson-Darling, Cramer-von Mises, the
// Lilliefors-form Kolmogorov statistic and the one-sided Smirnov D+) sort a
// copy of the sample, estimate mean and s = sqrt((Q - n*mean*mean)/(n - 1))
// from the sorted copy, and compare F(i) = Phi((x(i) - mean)/s) with the
// steps of the empirical distribution.  KolmogorovSimpleTest takes the mean
// and sd from the caller, Kolmogorov takes values already mapped to (0, 1).
// The moment tests (D'Agostino's D, the skewness and kurtosis tests, Geary's
// ratio, Jarque-Bera) read the sample in index order.  Each routine returns its
// statistic and writes the probability of a fixed approximating law at it.
//
// Sums run in index order, one term at a time, and every formula keeps the
// order of its written arithmetic, so that the three builds agree to the bit.
//
// Guards, in this order:
//   - n <= 0 (and, for Kolmogorov, n < 0): statistic NaN, p = NaN; nothing is
//     read.  Kolmogorov with n = 0 gives D = 0 and p = LambdaDistribution(0).
//   - zero spread (s^2 or m2 exactly 0, or below 0 where rounding leaves a
//     constant sample's spread slightly negative): statistic 0, p untouched;
//     DAgostinoTest writes p = 0 there.
//   - a spread that is NaN (n = 1 in the tests dividing by n - 1, NaN or
//     infinite data), n below a test's minimum (3 for SkewnessTest, 4 for
//     KurtosisTest), sd not > 0 in KolmogorovSimpleTest, or a NaN among the
//     values compared with the empirical steps, or an infinite value in the
//     fully specified tests (Kolmogorov, KolmogorovSimpleTest, where no spread
//     turns it into NaN): statistic NaN, p = NaN.  The
//     max scans of the Kolmogorov statistics and the 0 < F < 1 filter of
//     Anderson-Darling would otherwise pass over a NaN and report a finite
//     statistic for a sample they never fully saw.
//   - the working copy cannot be obtained: statistic NaN, p = NaN.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/sorting.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <limits>

namespace {

using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double fail(double* p) noexcept {
    *p = kNaN;
    return kNaN;
}

// Copies x into f and sorts it ascending in the order of SortArrayUpI (the fast
// sort when its workspace can be had, the selection sort otherwise).
void sorted_copy(const double* x, tv_long n, double* f) noexcept {
    for (tv_long i = 0; i < n; ++i) f[i] = x[i];
    tv::internal::sort_workspace ws(n);
    tv::internal::sort_up(f, n, nullptr, ws.ok() ? &ws : nullptr);
}

bool all_finite(const double* x, tv_long n) noexcept {
    for (tv_long i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

// Sum and sum of squares in index order.
struct sums {
    double s, q;
};

sums sum_and_squares(const double* x, tv_long n) noexcept {
    double s = 0.0, q = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        s += x[i];
        q += x[i] * x[i];
    }
    return {s, q};
}

enum class spread { positive, zero, not_a_number };

// A spread of exactly 0 is a constant sample; below 0 it is one whose rounding
// missed 0.  NaN (0/0 at n = 1, NaN or infinite data) is reported as such.
spread classify(double v) noexcept {
    if (v > 0) return spread::positive;
    if (v <= 0) return spread::zero;
    return spread::not_a_number;
}

// mean and v = (Q - n*mean*mean)/divisor: s^2 with divisor n - 1, m2 with n.
struct estimate {
    double mean, v;
    spread kind;
};

estimate mean_and_spread(const double* x, tv_long n, tv_long divisor) noexcept {
    const sums t = sum_and_squares(x, n);
    const double mean = t.s / n;
    const double v = (t.q - (n * mean) * mean) / divisor;
    return {mean, v, classify(v)};
}

// The step shared by the estimated-normal distribution-function tests: f is
// filled with F(i) = Phi(z(i)) for the sorted sample, z(i) = (x(i) - mean)/s.
spread normal_cdf_of_sorted(const double* x, tv_long n, double* f) noexcept {
    sorted_copy(x, n, f);
    const estimate e = mean_and_spread(f, n, n - 1);
    if (e.kind != spread::positive) return e.kind;
    const double s = std::sqrt(e.v);
    for (tv_long i = 0; i < n; ++i) f[i] = NormalDistribution((f[i] - e.mean) / s);
    return spread::positive;
}

// D+ = max (i + 1)/n - F(i) and D- = max F(i) - i/n, both from 0.
struct deviations {
    double plus, minus;
    bool nan_seen;
};

deviations kolmogorov_deviations(const double* f, tv_long n) noexcept {
    deviations d{0.0, 0.0, false};
    for (tv_long i = 0; i < n; ++i) {
        if (std::isnan(f[i])) d.nan_seen = true;
        const double above = static_cast<double>(i + 1) / n - f[i];
        const double below = f[i] - static_cast<double>(i) / n;
        if (above > d.plus) d.plus = above;
        if (below > d.minus) d.minus = below;
    }
    return d;
}

double larger_deviation(const deviations& d) noexcept { return d.minus > d.plus ? d.minus : d.plus; }

bool any_nan(const double* f, tv_long n) noexcept {
    for (tv_long i = 0; i < n; ++i)
        if (std::isnan(f[i])) return true;
    return false;
}

// The moments of the moment tests: mean, and S2, S3, S4 = sums of d^2, d^3 and
// d^4 with d = x - mean (d^3 = d*d*d, d^4 = d^2 * d^2), in index order.
struct central_sums {
    double s2, s3, s4, abs;
};

central_sums central(const double* x, tv_long n, double mean) noexcept {
    central_sums c{0.0, 0.0, 0.0, 0.0};
    for (tv_long i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        const double d2 = d * d;
        c.s2 += d2;
        c.s3 += d2 * d;
        c.s4 += d2 * d2;
        c.abs += std::fabs(d);
    }
    return c;
}

// The shared frame of the four tests against a normal law with estimated mean
// and s: the guards, then `statistic(F, p)` over the sorted F(i), none NaN.
template <class Statistic>
double estimated_normal_test(const double* x, tv_long n, double* p, Statistic statistic) noexcept {
    if (n <= 0) return fail(p);
    work_buffer<double> f(n);
    if (!f.ok()) return fail(p);
    const spread c = normal_cdf_of_sorted(x, n, f.data());
    if (c == spread::zero) return 0.0;
    if (c == spread::not_a_number || any_nan(f.data(), n)) return fail(p);
    return statistic(f.data(), p);
}

}  // namespace

double TV_STD AndersonDarlingTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    return estimated_normal_test(x, n, p, [n](const double* f, double* q) {
        // Terms with F(i) exactly 0 or 1 (an outlier far in a tail) are left
        // out; -n is subtracted all the same.
        double S = 0.0;
        for (tv_long i = 0; i < n; ++i) {
            const double F = f[i];
            if (F > 0 && F < 1) {
                const double e = (1.0 + 2.0 * i) / 2 / n;
                S += tv::internal::log(1 - F) * (1 - e) + tv::internal::log(F) * e;
            }
        }
        const double a2 = -2 * S - n;
        *q = SuJohnsonDistribution(a2, -2.7057, 1.7154, 0.0925, 0.1043);
        return a2;
    });
}

double TV_STD CramerVonMisesTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    return estimated_normal_test(x, n, p, [n](const double* f, double* q) {
        double w2 = 0.08333333333333333 / n;
        for (tv_long i = 0; i < n; ++i) {
            const double t = f[i] - (1.0 + 2.0 * i) / 2 / n;
            w2 = w2 + t * t;
        }
        *q = LogNormalDistribution(w2, -2.9794, 0.533);
        return w2;
    });
}

double TV_STD KolmogorovTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    return estimated_normal_test(x, n, p, [n](const double* f, double* q) {
        const double D = larger_deviation(kolmogorov_deviations(f, n));
        *q = GammaDistribution((1 + D * 6 * n) / 6 / std::sqrt(static_cast<double>(n)), 4.9014, 0.0691, 0.2951);
        return D;
    });
}

double TV_STD SmirnovTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    return estimated_normal_test(x, n, p, [n](const double* f, double* q) {
        const double dplus = kolmogorov_deviations(f, n).plus;
        const double c = 1 + dplus * 6 * n;
        *q = LogNormalDistribution(c * c / 9 / n, 0.1164, 0.5436);
        return dplus;
    });
}

// The fully specified normal: no estimate and no zero-spread branch, so a
// constant sample is tested like any other.
double TV_STD KolmogorovSimpleTest(const double* x, double mean, double sd, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, mean, sd, n, p);
    if (n <= 0 || !(sd > 0) || !all_finite(x, n)) return fail(p);
    work_buffer<double> f(n);
    if (!f.ok()) return fail(p);
    sorted_copy(x, n, f.data());
    for (tv_long i = 0; i < n; ++i) f[i] = NormalDistribution((f[i] - mean) / sd);
    const deviations d = kolmogorov_deviations(f.data(), n);
    if (d.nan_seen) return fail(p);
    const double D = larger_deviation(d);
    *p = LambdaDistribution(std::sqrt(static_cast<double>(n)) * D);
    return D;
}

// The values are taken as F(i) directly: the caller has applied the
// hypothesised distribution function.
double TV_STD Kolmogorov(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    if (n < 0 || !all_finite(x, n)) return fail(p);
    work_buffer<double> f(n);
    if (!f.ok()) return fail(p);
    sorted_copy(x, n, f.data());
    const deviations d = kolmogorov_deviations(f.data(), n);
    if (d.nan_seen) return fail(p);
    const double D = larger_deviation(d);
    *p = LambdaDistribution(std::sqrt(static_cast<double>(n)) * D);
    return D;
}

// Sums over the sample in index order, then D from the sorted copy:
// D = [sum of (i + 0.5 - 0.5 n) x(i)] / n / n / sqrt(m2).
double TV_STD DAgostinoTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    if (n <= 0) return fail(p);
    work_buffer<double> f(n);
    if (!f.ok()) return fail(p);
    const estimate e = mean_and_spread(x, n, n);
    const double m2 = e.v;
    const spread c = e.kind;
    if (c == spread::zero) {
        *p = 0.0;
        return 0.0;
    }
    if (c == spread::not_a_number) return fail(p);
    sorted_copy(x, n, f.data());
    double S = 0.0;
    for (tv_long i = 0; i < n; ++i) S += (i + 0.5 - 0.5 * n) * f[i];
    const double D = S / n / n / std::sqrt(m2);
    *p = NormalDistribution(std::sqrt(static_cast<double>(n)) * ((D - 0.28209479) / 0.02998598));
    return D;
}

namespace {

// The shared frame of the four moment tests that read the sample in index
// order: the guards, then `statistic(e, m, p)` with the estimate and the
// central sums.  The spread has divisor n - 1 (s^2) or n (m2).
enum class divisor { n_minus_1, n };

template <class Statistic>
double moment_test(const double* x, tv_long n, double* p, divisor d, tv_long min_n, Statistic statistic) noexcept {
    if (n <= 0) return fail(p);
    const estimate e = mean_and_spread(x, n, d == divisor::n ? n : n - 1);
    if (e.kind == spread::zero) return 0.0;
    if (e.kind == spread::not_a_number || n < min_n) return fail(p);
    return statistic(e, central(x, n, e.mean), p);
}

}  // namespace

// The sizes enter these formulas as doubles: (n - 1)(24 n (n - 1)) would leave
// the 32-bit range from n = 448 on.  Below that the products are exact either way.
double TV_STD KurtosisTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    const double N = n;
    return moment_test(x, n, p, divisor::n_minus_1, 4, [N](const estimate& e, const central_sums& m, double* q) {
        const double s2 = e.v;
        const double g2 = (N * m.s4 * (N + 1) - (N - 1) * (3 * m.s2 * m.s2)) / (N - 1) / (N - 2) / (N - 3) / s2 / s2;
        const double se = std::sqrt((N - 1) * (24 * N * (N - 1)) / (N - 3) / (N - 2) / (N + 3) / (N + 5));
        *q = NormalDistribution(g2 / se);
        return g2;
    });
}

double TV_STD SkewnessTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    const double N = n;
    return moment_test(x, n, p, divisor::n_minus_1, 3, [N](const estimate& e, const central_sums& m, double* q) {
        const double s2 = e.v;
        const double g1 = N * m.s3 / (N - 1) / (N - 2) / s2 / std::sqrt(s2);
        const double se = std::sqrt((N - 1) * (N * (6 / (N - 2)) / (N + 3)) / (N + 1));
        *q = NormalDistribution(g1 / se);
        return g1;
    });
}

// a = (sum of |x - mean|) / (n sqrt(m2)), m2 with divisor n.
double TV_STD GearyTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    return moment_test(x, n, p, divisor::n, 1, [n](const estimate& e, const central_sums& m, double* q) {
        const double a = m.abs / (n * std::sqrt(e.v));
        *q = NormalDistribution(std::sqrt(static_cast<double>(n)) * (a - 0.797884560803) / 0.212297766);
        return a;
    });
}

// JB = n (S^2/6 + K^2/24) with S = m3/m2^1.5 and the excess kurtosis K.
double TV_STD JarqueBeraTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    return moment_test(x, n, p, divisor::n, 1, [n](const estimate& e, const central_sums& m, double* q) {
        const double m2 = e.v, m3 = m.s3 / n, m4 = m.s4 / n;
        const double S = m3 / m2 / std::sqrt(m2);
        const double K = m4 / m2 / m2 - 3;
        const double jb = n * (S * S / 6 + K * K / 24);
        *q = ChiSquareDistribution(2, jb);
        return jb;
    });
}
