// Two-sample rank tests for location: Mann-Whitney, Wilcoxon rank sum and
// signed rank, van der Waerden, Savage, Mood-Brown, and the Hodges-Lehmann
// shift estimate with its distribution-free interval.
//
// The tests score their pooled samples through the rank-test idiom (pool end
// to end, sort ascending with its permutation, score, scatter back) and write
// the lower-tail normal probability of the standardised statistic.  The
// decimal constants standing for 1/12, 1/24 and 1/48 are the ones the tests
// have always used, kept as written so that results agree to the last bit.
// A sample that is empty gives 0/0 inside the standardisation, so p is the
// normal distribution at NaN; working storage that cannot be obtained gives a
// NaN statistic and leaves p unwritten.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <limits>

namespace {

using tv::internal::mul32;
using tv::internal::pooled_ranks;
using tv::internal::rank_scores;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Mid-ranks of x followed by y, in pooled order; returns false when storage
// could not be obtained.
bool pooled_midranks(pooled_ranks& pool, const double* x, tv_long m, const double* y, tv_long n,
                     double* ties = nullptr) noexcept {
    if (!pool.ok() || !pool.add(x, m) || !pool.add(y, n)) return false;
    const double t = pool.score(rank_scores::mid_ranks);
    if (ties) *ties = t;
    return true;
}

}  // namespace

double TV_STD MannWhitneyTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const tv_long N = m + n;
    pooled_ranks pool(static_cast<long long>(m) + n);
    if (!pooled_midranks(pool, x, m, y, n)) return kNaN;
    const double R2 = pool.sum(m, n);
    const double U = tv::internal::exact_product(m, n) + (0.5 * n) * (n + 1) - R2;
    const double mean = (0.5 * m) * n;
    const double sd = std::sqrt(((m * 0.0833333333) * n) * (N + 1));
    *p = NormalDistribution((U - mean) / sd);
    return U;
}

double TV_STD WilcoxonTest(const double* x, tv_long m, const double* y, tv_long n, double* p, tv_long tie,
                           tv_long continuity) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p, tie, continuity);
    const tv_long N = m + n;
    pooled_ranks pool(static_cast<long long>(m) + n);
    double ties = 0.0;
    if (!pooled_midranks(pool, x, m, y, n, &ties)) return kNaN;
    // Each run's (t^3 - t)/12 is a multiple of 1/2, so twelve times the sum is
    // the exact integer sum of t^3 - t.
    const double T = tie != 0 ? 12 * ties : 0.0;
    const double W = pool.sum(0, m);
    const double mean = (0.5 * m) * (N + 1);
    const double V = ((m * 0.0833333333) * n) * ((N + 1) - T / N / (N - 1));
    if (V <= 0) return 0.5;
    double z = (W - mean) / std::sqrt(V);
    if (continuity == 1 && NormalDistribution(z) > 0.02) z = (W + 0.5 - mean) / std::sqrt(V);
    *p = NormalDistribution(z);
    return W;
}

double TV_STD WilcoxonSignedTest(const double* x, tv_long n, const double* y, double* p, tv_long tie) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, y, p, tie);
    pooled_ranks pool(n);
    tv::internal::work_buffer<double> signed_diff(n);
    if (!pool.ok() || !signed_diff.ok()) return kNaN;
    tv_long kept = 0;
    for (tv_long i = 0; i < n; ++i) {
        const double d = x[i] - y[i];
        const double ad = std::fabs(d);
        if (ad <= 1e-6) continue;
        pool.add(&ad, 1);
        signed_diff[kept++] = d;
    }
    const double ties = pool.score(rank_scores::mid_ranks);
    const double T = tie != 0 ? 12 * ties : 0.0;
    double W = 0.0;
    for (tv_long i = 0; i < kept; ++i)
        if (signed_diff[i] > 0) W += pool[i];
    const double mean = (0.25 * kept) * (kept + 1);
    const double var = ((kept * 0.0416666667) * (kept + 1)) * (2 * kept + 1) - 0.0208333333 * T;
    *p = NormalDistribution((W - mean) / std::sqrt(var));
    return W;
}

double TV_STD VanDerWaerdenTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const tv_long N = m + n;
    pooled_ranks pool(static_cast<long long>(m) + n);
    if (!pooled_midranks(pool, x, m, y, n)) return kNaN;
    double S = 0.0;
    for (tv_long i = 0; i < m; ++i) S += InverseNormalDistribution(pool[i] / (N + 1));
    double Q = 0.0;
    for (tv_long i = 1; i <= N; ++i) {
        const double q = InverseNormalDistribution(static_cast<double>(i) / (N + 1));
        Q += q * q;
    }
    const double var = n * (m * Q / N) / (N - 1);
    *p = NormalDistribution(S / std::sqrt(var));
    return S;
}

double TV_STD SavageTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const tv_long N = m + n;
    pooled_ranks pool(static_cast<long long>(m) + n);
    if (!pool.ok()) return kNaN;
    // The larger sample goes first and is the one summed (x when the sizes are equal).
    const tv_long L = m >= n ? m : n;
    if (m >= n) {
        pool.add(x, m);
        pool.add(y, n);
    } else {
        pool.add(y, n);
        pool.add(x, m);
    }
    pool.score(rank_scores::savage);
    const double S = pool.sum(0, L);
    double H = 0.0;
    for (tv_long i = 1; i <= N; ++i) H += 1.0 / i;
    const double var = tv::internal::exact_product(m, n) * (1 - H / N) / (N - 1);
    *p = NormalDistribution((S - L) / std::sqrt(var));
    return S;
}

double TV_STD MoodBrownTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const tv_long N = m + n;
    pooled_ranks pool(static_cast<long long>(m) + n);
    if (!pooled_midranks(pool, x, m, y, n)) return kNaN;
    const double middle = (N + 1) / 2.0;
    double sum = 0.0;
    for (tv_long i = 0; i < m; ++i) sum += pool[i] > middle ? 1.0 : -1.0;
    const double count = (m + sum) / 2;
    const double var = Parity(N) == 1 ? ((0.25 * m) * n) / N : ((0.25 * m) * n) / (N - 1);
    *p = NormalDistribution((count - 0.5 * m) / std::sqrt(var));
    return count;
}

void TV_STD MedianDifference(const double* x, tv_long m, const double* y, tv_long n, double conf, double* est,
                             double* lo, double* hi) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, conf, est, lo, hi);
    const tv_long K = mul32(m, n);
    if (m <= 0 || n <= 0 || K <= 0 || K / n != m) {
        // No differences, or more than a 32-bit count can hold.
        *est = *lo = *hi = kNaN;
        return;
    }
    tv::internal::work_buffer<double> d(K);
    if (!d.ok()) return;
    for (tv_long i = 0; i < m; ++i)
        for (tv_long j = 0; j < n; ++j) d[static_cast<std::size_t>(i) * n + j] = x[i] - y[j];
    SortArrayUp0(d.data(), K);

    const double z = InverseNormalDistribution((1 + conf) / 2);
    const double v = (K / 2) - z * std::sqrt((m + n + 1) * ((m * 0.083333333333) * n));
    // Truncation toward zero; below 1 (or NaN) becomes 1, and a level below 0
    // cannot push k past the last difference.
    tv_long k = 1;
    if (v >= 2) k = v >= K ? K : static_cast<tv_long>(v);
    *lo = d[k - 1];
    *hi = d[K - k];
    *est = Parity(K) == 1 ? (d[K / 2] + d[K / 2 - 1]) / 2 : d[K / 2];
}

double TV_STD MedianTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const tv_long N = m + n;
    tv::internal::work_buffer<double> pooled(static_cast<long long>(m) + n);
    if (!pooled.ok() || m < 0 || n < 0) return kNaN;
    for (tv_long i = 0; i < m; ++i) pooled[i] = x[i];
    for (tv_long j = 0; j < n; ++j) pooled[m + j] = y[j];
    const double M = Median(pooled.data(), N);
    // The 2x2 table of values above the pooled median and the others, by sample.
    double a = 0.0, c = 0.0;
    for (tv_long i = 0; i < m; ++i)
        if (x[i] > M) a += 1.0;
    for (tv_long j = 0; j < n; ++j)
        if (y[j] > M) c += 1.0;
    const double b = m - a, d = n - c;
    double pneg = 0.0, ppos = 0.0;
    const double statistic = FisherTest(a, b, c, d, &pneg, &ppos);
    // Median(double*, long) sorts a copy: the samples themselves stay as they are.
    const bool x_above = Median(const_cast<double*>(x), m) > Median(const_cast<double*>(y), n);
    *p = x_above ? ppos : pneg;
    return statistic;
}
