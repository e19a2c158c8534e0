// Parametric one- and two-sample tests from sums and sums of squares.
//
// Every sample's moments come from one pass in index order: S = sum, Q = sum
// of squares, mean = S/k, s^2 = (Q - (k*mean)*mean)/(k - 1).  The probability
// written is the lower-tail t or normal distribution at the statistic, except
// FTest (upper tail of F).  Degenerate samples (no spread, by the exact or
// thresholded test each routine names) give the statistic 0 and p = 0.5.
// The Pagurova critical value and its distribution give NaN for a NaN degree
// of freedom, weight or level before any search.
#include "tavrel.h"

#include "foundations/bisection.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"

#include <cmath>

namespace {

// The mean and the variance with divisor k - 1, as one_pass returns them for one sample.
struct moments {
    double mean;
    double var;
};

// Gathers S and Q in a single read of x. For 1, 2, 3 that gives S = 6, Q = 14, mean 2 and variance
// (14 - 3*2*2)/2 = 1. An empty sample gives a NaN mean, and a single finite value gives 0/0 = NaN
// for the variance; since NaN fails the callers' zero tests, it travels on into the statistic.
moments one_pass(const double* x, tv_long k) noexcept {
    double S = 0.0, Q = 0.0;
    for (tv_long i = 0; i < k; ++i) {
        S += x[i];
        Q += x[i] * x[i];
    }
    const double mean = S / k;
    return {mean, (Q - (k * mean) * mean) / (static_cast<double>(k) - 1.0)};
}

// The Welch-type statistic and its two variance shares a = s1^2/m, c = s2^2/n.
struct shares {
    double a, c, t;
};

// Works out t before anyone has checked the spread, so a + c = 0 leaves t infinite or NaN. Callers
// must test a and c first and use t only after that test.
shares unequal_variance_t(const moments& x, tv_long m, const moments& y, tv_long n) noexcept {
    const double a = x.var / m;
    const double c = y.var / n;
    return {a, c, (x.mean - y.mean) / std::sqrt(a + c)};
}

}  // namespace

double TV_STD CochranCoxTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const moments mx = one_pass(x, m), my = one_pass(y, n);
    const shares s = unequal_variance_t(mx, m, my, n);
    if (s.a + s.c == 0) {
        *p = 0.5;
        return 0.0;
    }
    // Approximate degrees of freedom using sizes plus one, then minus 2. With a = c = 1 and m = n
    // = 9 this is 4/(0.1 + 0.1) - 2 = 18, where WelchTest gets 16.
    const double df = (s.a + s.c) * (s.a + s.c) / (s.c * s.c / (n + 1) + s.a * s.a / (m + 1)) - 2;
    *p = TDistribution(df, s.t);
    return s.t;
}

double TV_STD WelchTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const moments mx = one_pass(x, m), my = one_pass(y, n);
    const shares s = unequal_variance_t(mx, m, my, n);
    // Both shares must be tiny to stop here, so one constant sample is still tested against a
    // spread-out one. The limit is absolute and therefore depends on the units of the data.
    if (s.a < 1e-6 && s.c < 1e-6) {
        *p = 0.5;
        return 0.0;
    }
    // With equal shares and equal sizes this reaches m + n - 2; when one share is 0 it falls to
    // the other sample's size minus 1.
    const double df = (s.a + s.c) * (s.a + s.c) / (s.c * s.c / (static_cast<double>(n) - 1.0) + s.a * s.a / (static_cast<double>(m) - 1.0));
    *p = TDistribution(df, s.t);
    return s.t;
}

double TV_STD StudentUnpairedTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const moments mx = one_pass(x, m), my = one_pass(y, n);
    // Each variance is weighted by its own degrees of freedom, which restores the two sums of
    // squared deviations before they are pooled.
    const double sp2 = ((static_cast<double>(m) - 1.0) * mx.var + (static_cast<double>(n) - 1.0) * my.var) /
                       (static_cast<double>(m) + n - 2.0);
    if (sp2 == 0) {
        *p = 0.5;
        return 0.0;
    }
    const double t = (mx.mean - my.mean) / std::sqrt(sp2 / n + sp2 / m);
    *p = TDistribution(m + n - 2, t);
    return t;
}

double TV_STD CramerTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const moments mx = one_pass(x, m), my = one_pass(y, n);
    // D/(m*n) equals var_y/n + var_x/m, so z below is the same ratio as the Welch statistic, but
    // it is referred to the normal law instead of t.
    const double D = m * my.var + n * mx.var;
    if (D == 0) {
        *p = 0.5;
        return 0.0;
    }
    const double z = (mx.mean - my.mean) * std::sqrt(tv::internal::exact_product(m, n)) / std::sqrt(D);
    *p = NormalDistribution(z);
    return z;
}

double TV_STD StudentPairedTest(const double* x, tv_long n, const double* y, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, y, p);
    double S = 0.0, Q = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double d = x[i] - y[i];
        S += d;
        Q += d * d;
    }
    // A is n times the sum of squared deviations of the differences, which saves forming their
    // mean. Differences 1, 2, 3 give S = 6, Q = 14, A = 42 - 36 = 6 and t = 6/sqrt(6/2) = 3.46.
    // Differences that are all equal give A = 0, whatever their common value.
    const double A = n * Q - S * S;
    if (A == 0) {
        *p = 0.5;
        return 0.0;
    }
    const double t = S / std::sqrt(A / (n - 1));
    *p = TDistribution(n - 1, t);
    return t;
}

double TV_STD FTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const double s1 = one_pass(x, m).var, s2 = one_pass(y, n).var;
    // Equal variances leave by the same exit as a constant sample, so the caller receives 0 and
    // not the ratio 1.
    if (s1 == 0 || s2 == 0 || s1 == s2) {
        *p = 0.5;
        return 0.0;
    }
    // The variance of y is the numerator, which is why n - 1 comes before m - 1 in the call below.
    const double F = s2 / s1;
    *p = FDistribution(n - 1, m - 1, F);
    return F;
}

double TV_STD StudentTest(const double* x, tv_long n, const double* mu0, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, mu0, p);
    const moments mx = one_pass(x, n);
    if (mx.var == 0) {
        *p = 0.5;
        return 0.0;
    }
    // The absolute value drops the direction of the difference, so t is not negative and p does
    // not fall below one half.
    const double t = std::fabs(mx.mean - *mu0) / std::sqrt(mx.var / n);
    *p = TDistribution(n - 1, t);
    return t;
}

double TV_STD ChenTest(const double* x, tv_long n, const double* mu0, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, mu0, p);
    const moments mx = one_pass(x, n);
    const double s2 = mx.var;
    if (s2 == 0) {
        *p = 0.5;
        return 0.0;
    }
    double M3 = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double d = x[i] - mx.mean;
        M3 += (d * d) * d;
    }
    // Sample skewness with the small-sample factor n/((n - 1)(n - 2)); it needs at least three
    // values, as n = 1 or 2 divides by zero.
    const double g = n * M3 / (n - 1) / (n - 2) / s2 / std::sqrt(s2);
    const double a = g / 6 / std::sqrt(n);
    const double t = (mx.mean - *mu0) / std::sqrt(s2 / n);
    // Skewness correction of t: a = 0 leaves t as it is, while t = 1 and a = 0.1 give 1 + 0.3 +
    // 0.12 = 1.42.
    const double tc = t + a * (1 + 2 * t * t) + 4 * a * a * (t + 2 * t * t * t);
    *p = NormalDistribution(tc);
    return tc;
}

// The two samples are not interchangeable: only the lower three-sigma bound of y (g) and the upper
// one of x (h) are used. With means 2 and 10 and unit deviations, g = 7 and h = 5.
double TV_STD Transgression(const double* x, tv_long m, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n);
    const moments mx = one_pass(x, m);
    if (mx.var == 0) return 0.0;
    const moments my = one_pass(y, n);
    if (my.var == 0) return 0.0;
    const double s1 = std::sqrt(mx.var), s2 = std::sqrt(my.var);
    const double g = my.mean - 3 * s2;
    const double h = 3 * s1 + mx.mean;
    const double z1 = (g - mx.mean) / s1;
    const double z2 = (h - my.mean) / s2;
    const double P1 = NormalIntegral(z1) / 2;
    const double P2 = NormalIntegral(z2) / 2;
    // Either mean lying beyond the other sample's bound selects this form for both samples. The
    // two parts are then averaged by sample size.
    if (mx.mean < g || my.mean > h) return (m * (0.5 - P1) + n * (0.5 - P2)) / (m + n);
    return (m * (P1 + 0.5) + n * (P2 + 0.5)) / (m + n);
}

// Blends three t quantiles with weights set by the corrected share cc. At cc = 0 only t2 counts,
// at cc = 1 only t1, and at cc = a only t12. For f1 = f2 and c = 0.5 the correction vanishes, e =
// 0 and W12 = 1, so the result is the quantile for f1 + f2 degrees.
double TV_STD InversePagurovaDistribution(double f1, double f2, double c, double level) noexcept {
    const tv::internal::fp_environment_guard fp_environment(f1, f2, c, level);
    if (std::isnan(f1) || std::isnan(f2) || std::isnan(c) || std::isnan(level)) return std::nan("");
    const double cc = c - 2 * c * (1 - c) * ((1 - c) / f2 - c / f1);
    const double a = f1 / (f1 + f2);
    const double b = 1 - a;
    const double e = cc - a;
    // The level is two-sided: 0.05 asks for the 0.975 quantile.
    const double q = 1 - level / 2;
    const double t2 = InverseTDistribution(f2, q);
    const double t12 = InverseTDistribution(f1 + f2, q);
    const double t1 = InverseTDistribution(f1, q);
    const double W2 = e * e * (1 - cc) / a / a;
    const double W12 = ((2 * a - 1) * e + a * b) * cc * (1 - cc) / a / a / b / b;
    const double W1 = e * e * cc / b / b;
    return tv::internal::computed_here(W2 * t2 + W12 * t12 + W1 * t1);
}

// Inverts InversePagurovaDistribution by searching levels from 0 to 1. The critical value falls to
// 0 at level 1, so t should be non-negative; PagurovaTest meets this by passing the size of the
// difference.
double TV_STD PagurovaDistribution(double f1, double f2, double c, double t) noexcept {
    const tv::internal::fp_environment_guard fp_environment(f1, f2, c, t);
    if (std::isnan(f1) || std::isnan(f2) || std::isnan(c)) return std::nan("");
    // The two-sided level at which the critical value equals t, halved to the
    // one-sided upper tail.
    const double level = tv::internal::bisection_search(
        [=](double lv) { return InversePagurovaDistribution(f1, f2, c, lv); }, t, 0.0, 1.0, 1e-6).root;
    return level / 2;
}

double TV_STD PagurovaTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const double mean1 = Mean(x, m), mean2 = Mean(y, n);
    const double s1 = Variance(x, m), s2 = Variance(y, n);
    // The limit applies to the variances themselves, not to the variances divided by sample size
    // as in WelchTest.
    if (s1 < 1e-6 && s2 < 1e-6) {
        *p = 0.5;
        return 0.0;
    }
    const double se = std::sqrt(s2 / n + s1 / m);
    const double f1 = static_cast<double>(m) - 1.0, f2 = static_cast<double>(n) - 1.0;
    const double c = (s1 / f1) / (s2 / f2 + s1 / f1);
    // z is kept positive for the search and the sign is put back through p and the return value.
    // An upper tail of 0.03 becomes p = 0.97 here, and p = 0.03 with -z returned in the opposite
    // case. Equal means skip the search.
    if (mean1 > mean2) {
        const double z = (mean1 - mean2) / se;
        *p = 1 - PagurovaDistribution(f1, f2, c, z);
        return z;
    }
    if (mean1 < mean2) {
        const double z = (mean2 - mean1) / se;
        *p = PagurovaDistribution(f1, f2, c, z);
        return -z;
    }
    *p = 0.5;
    return 0.0;
}
