// Normality tests with tabled or fitted reference constants: Shapiro-Wilk W,
// Shapiro-Francia W', Vasicek's entropy statistic K and the Epps-Pulley T.
//
// Shapiro-Wilk takes its coefficients from the published table (n = 3 .. 50)
// and normalises W with Johnson SB constants; Shapiro-Francia uses Blom's
// normal scores and Royston's Box-Cox normalisation with parameters that are
// polynomials in ln n; Vasicek compares K with a tabled 5% critical value;
// Epps-Pulley has closed-form tail constants for n = 4 .. 9 and a normal
// approximation otherwise.  All sums run in increasing index order.
//
// Accuracy: W, K and T agree with their definitions evaluated in double
// precision to a few ulps; W' carries the bisected normal quantiles of its
// scores (tolerance 1e-6), about 5e-8 in W' and its probability.  The
// probabilities carry NormalDistribution's accuracy (about 1e-10 relative).
//
// Guards (our choices where the formulas would read outside a table or an
// array): a negative n, or working storage that cannot be obtained, gives a
// NaN statistic and a NaN probability; ShapiroWilkTest has no coefficients
// for n > 50 and returns NaN with p = 0.5; VasicekTest writes crit = 0 where
// its table has no entry (n < 3, or a window outside 1 .. 8 for n <= 18) and
// clamps its window ends to the sample, so a window m <= 0 gives no finite K.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/work_buffer.hpp"
#include "hypothesis/shapiro_wilk_tables.hpp"

#include <cmath>
#include <limits>

namespace {

namespace el = tv::internal;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies x into buf and sorts the copy ascending; false when no storage.
bool sorted_copy(const double* x, tv_long n, work_buffer<double>& buf) noexcept {
    if (!buf.ok()) return false;
    for (tv_long i = 0; i < n; ++i) buf[static_cast<std::size_t>(i)] = x[i];
    SortArrayUpI(buf.data(), n);
    return true;
}

// The 5% critical value of Vasicek's K for window m.
double vasicek_critical_value(tv_long n, tv_long m) noexcept {
    if (n <= 18) {
        if (n < 3 || m < 1 || m > 8) return 0.0;
        return el::vasicek_critical[8 * (n - 3) + (m - 1)];
    }
    const el::vasicek_quadratic& q = el::vasicek_large_n[(m >= 1 && m <= 8) ? m - 1 : 8];
    const double dn = n;
    return (dn * q.q2) * dn + q.q1 * dn + q.q0;
}

}  // namespace

double TV_STD ShapiroWilkTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    work_buffer<double> s(n);
    if (n < 0 || !sorted_copy(x, n, s)) {
        *p = kNaN;
        return kNaN;
    }
    double S1 = 0.0, S2 = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        S1 += s[static_cast<std::size_t>(i)];
        S2 += s[static_cast<std::size_t>(i)] * s[static_cast<std::size_t>(i)];
    }
    const double SS = S2 - S1 * S1 / n;
    if (SS == 0) return 0.0;
    if (n > 50) {
        *p = 0.5;
        return kNaN;
    }
    // n = 2 reads the first coefficient of the n = 3 row (0.7071).
    const double* a = el::shapiro_wilk_coefficients + el::shapiro_wilk_row(static_cast<int>(n));
    double b = 0.0;
    for (tv_long j = 0; j < n / 2; ++j)
        b += (s[static_cast<std::size_t>(n - 1 - j)] - s[static_cast<std::size_t>(j)]) * a[j];
    const double W = b * b / SS;
    if (n >= 3) {
        const el::sb_constants& c = el::shapiro_wilk_sb[n - 3];
        const double z = el::log((W - c.eps) / (1 - W)) * c.eta - c.g;
        *p = NormalDistribution(z);
    } else {
        *p = 0.5;
    }
    return W;
}

double TV_STD ShapiroFranciaTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    work_buffer<double> c(n);
    work_buffer<double> s(n);
    if (n < 0 || !c.ok() || !sorted_copy(x, n, s)) {
        *p = kNaN;
        return kNaN;
    }
    // Blom scores (i + 1 - 3/8)/(n + 1/4), normalised to unit length.
    double cc = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double ci = InverseNormalDistribution((0.625 + i) / (0.25 + n));
        c[static_cast<std::size_t>(i)] = ci;
        cc += ci * ci;
    }
    const double norm = std::sqrt(cc);
    for (tv_long i = 0; i < n; ++i) c[static_cast<std::size_t>(i)] /= norm;

    const double mean = VectorSum(x, n) / n;
    double SS = 0.0, S = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double d = s[static_cast<std::size_t>(i)] - mean;
        SS += d * d;
        S += c[static_cast<std::size_t>(i)] * s[static_cast<std::size_t>(i)];
    }
    if (SS == 0) return 0.0;
    const double W = S / SS * S;

    // Box-Cox normalisation of 1 - W'; powers of u are products left to
    // right, and each polynomial adds its terms in the order written.
    const double u = el::log(static_cast<double>(n)) - 5;
    const double u2 = u * u, u3 = u2 * u, u4 = u3 * u;
    const double lambda = 0.0197196 * u - 0.048157 - 0.0119065 * u3;
    const double mu = -el::exp(1.693067 + 0.144167 * u - 0.0184928 * u2 + 0.031074485 * u3 + 0.0055717663 * u4);
    const double sigma = el::exp(-0.510725 - 0.1160364 * u - 0.0067021 * u2 + 0.054465944 * u3 + 0.0087397329 * u4);
    const double y = (el::exp(lambda * el::log(1 - W)) - 1) / lambda;
    *p = NormalDistribution((y - mu) / sigma);
    return W;
}

double TV_STD VasicekTest(const double* x, tv_long n, tv_long m, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, m, crit);
    *crit = vasicek_critical_value(n, m);
    work_buffer<double> s(n);
    if (n < 0 || !sorted_copy(x, n, s)) return kNaN;
    double sum = 0.0, sq = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        sum += s[static_cast<std::size_t>(i)];
        sq += s[static_cast<std::size_t>(i)] * s[static_cast<std::size_t>(i)];
    }
    const double mean = sum / n;
    const double sd = std::sqrt((sq - n * mean * mean) / n);
    if (sd == 0) return 0.0;
    // Spacings of order 2m, the window ends held inside the sample (formed
    // in 64 bits so a huge m cannot overflow).
    double H = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        long long hi = static_cast<long long>(i) + m, lo = static_cast<long long>(i) - m;
        if (hi >= n) hi = n - 1;
        if (hi < 0) hi = 0;
        if (lo < 0) lo = 0;
        if (lo >= n) lo = n - 1;
        const double d = s[static_cast<std::size_t>(hi)] - s[static_cast<std::size_t>(lo)];
        if (d != 0) H += el::log(d);
    }
    return el::exp(H / n) * n / 2 / m / sd;
}

double TV_STD EppsPulleyTest(const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, p);
    if (n < 0) {
        *p = kNaN;
        return kNaN;
    }
    double sum = 0.0, sq = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        sum += x[i];
        sq += x[i] * x[i];
    }
    const double mean = sum / n;
    const double v = (sq - n * mean * mean) / (static_cast<double>(n) - 1);
    if (v == 0) return 0.0;
    double P = 0.0;
    for (tv_long i = 1; i < n; ++i)
        for (tv_long j = 0; j < i; ++j) {
            const double d = x[j] - x[i];
            P += el::exp(-(d * d) / 2 / v);
        }
    double Q = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        Q += el::exp(-(d * d) / 4 / v);
    }
    const double T = 1 + n / std::sqrt(3.0) + P / n * 2 - std::sqrt(2.0) * Q;
    if (n >= 4 && n <= 9) {
        const el::epps_pulley_tail& t = el::epps_pulley_tails[n - 4];
        double q = t.c / PowerOf(T, t.e);
        if (q > 0.9999) q = 0.9999;
        if (q < 0.0001) q = 0.0001;
        *p = q;
    } else {
        const double Ts = (1 + 1.3 / n) * (T - 0.365 / n + 1.34 / n / n);
        const double z = Ts < 2.245958 ? 3.55295 + 1.23062 * el::log((0.020682 + Ts) / (2.245958 - Ts)) : Ts;
        *p = NormalDistribution(z);
    }
    return T;
}
