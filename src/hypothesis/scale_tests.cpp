// Two-sample tests of whole distributions and of spread: Smirnov's and
// Kuiper's comparisons of the empirical distribution functions, Rosenblatt's
// form of the Cramer-von Mises statistic, the Wald-Wolfowitz runs test, and
// the rank tests of dispersion of Ansari and Bradley, Siegel and Tukey, Klotz
// (squared normal scores) and Conover (squared ranks).
//
// Method: the distribution-function tests sort copies of both samples and walk
// each sorted sample once against the other with a forward-only index, so a
// pass costs m + n steps after the sorts; their probabilities are the limiting
// laws (Kolmogorov's, Kuiper's, the Cramer-von Mises a1).  The rank tests
// score the pooled samples through the shared rank-test idiom and write the
// lower-tail normal probability of the standardised statistic.  The constant
// 0.083333333333 (one twelfth to twelve decimals) of Siegel-Tukey and the
// 1e-6 of the no-spread check are used as written.  Klotz's test evaluates
// the N untied normal scores once and reuses them for the untied ranks of x,
// whose quantile arguments are the same doubles (its test checks the bits
// against fresh quantiles).
//
// Our choices outside the written domain (each routine returns at once and
// writes only its probability):
//   - an empty or negative-sized sample, or sizes whose sum leaves the 32-bit
//     range: NaN statistic, NaN probability, nothing read (KuiperExactTestAdd
//     returns NaN); working storage that cannot be obtained gives the same;
//   - products and sums of the sizes (n·(2m) - N, (4m)·n - 1, N·N + 3) are
//     formed in floating point or 64 bits: the written 32-bit values wherever
//     those are exact, and the true ones beyond (N·N + 3 wraps from N = 46341,
//     (4m)·n - 1 from m = n = 23171);
//   - a NaN keeps its place in the sorts and equals nothing: it forms a rank
//     run of its own, and a pass's index never moves past it.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "hypothesis/pooled_runs.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using tv::internal::pooled_ranks;
using tv::internal::rank_scores;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both samples hold at least one value and N = m + n is a 32-bit count.
bool samples_in_domain(tv_long m, tv_long n) noexcept {
    return m > 0 && n > 0 && static_cast<std::int64_t>(m) + n <= std::numeric_limits<tv_long>::max();
}

// The result of a call outside the domain or without its working storage.
double not_computed(double* p) noexcept {
    *p = kNaN;
    return kNaN;
}

// Both sample variances below 1e-6 (strictly): the no-spread case of the
// dispersion tests, which return 0 and write 0.5.  A single value has the
// variance 0/0 and never counts.
bool no_spread(const double* first, tv_long n1, const double* second, tv_long n2) noexcept {
    return Variance(first, n1) < 1e-6 && Variance(second, n2) < 1e-6;
}

// One pass over the values v = b[j] of the ascending array b (nb values)
// against the ascending array a (na values).  f = j/nb is b's distribution
// function just below v; the candidate is
//   f                 when v <= a[0],
//   1 - f             when v >= a[na-1], and the pass ends after this value,
//   f - (i+1)/na      otherwise, with i advanced until a[i] <= v < a[i+1]
//                     ((i+1)/na is a's function at v), or its absolute value
//                     when `absolute` is set.
// best takes a candidate only when it is strictly larger, so a NaN never wins.
double gap_pass(const double* a, tv_long na, const double* b, tv_long nb, bool absolute, double best) noexcept {
    tv_long i = 0;
    for (tv_long j = 0; j < nb; ++j) {
        const double v = b[j];
        const double f = static_cast<double>(j) / nb;
        double c;
        bool last = false;
        if (v <= a[0]) {
            c = f;
        } else if (v >= a[na - 1]) {
            c = 1 - f;
            last = true;
        } else {
            // a[na-1] > v here, so the index stops below na - 1; the bound only
            // makes that visible.
            while (i < na - 2 && a[i + 1] <= v) ++i;
            c = f - static_cast<double>(i + 1) / na;
            if (absolute) c = std::fabs(c);
        }
        if (c > best) best = c;
        if (last) break;
    }
    return best;
}

// Ascending copies of x (a, m values) and y (b, n values), sorted with
// SortArrayUp0 in one working array.
class sorted_samples {
public:
    sorted_samples(const double* x, tv_long m, const double* y, tv_long n) noexcept
        : values_(static_cast<std::int64_t>(m) + n), m_(m) {
        if (!values_.ok()) return;
        double* s = values_.data();
        for (tv_long i = 0; i < m; ++i) s[i] = x[i];
        for (tv_long j = 0; j < n; ++j) s[static_cast<std::size_t>(m) + j] = y[j];
        SortArrayUp0(s, m);
        SortArrayUp0(s + m, n);
    }
    bool ok() const noexcept { return values_.ok(); }
    const double* a() const noexcept { return values_.data(); }
    const double* b() const noexcept { return values_.data() + m_; }

private:
    work_buffer<double> values_;
    tv_long m_;
};

// n·(m/(m + n)), the ratio first: the effective size of the Kolmogorov-type laws.
double effective_size(tv_long m, tv_long n) noexcept {
    const double md = m, nd = n;
    return nd * (md / (md + nd));
}

}  // namespace

double TV_STD SmirnovExactTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (!samples_in_domain(m, n)) return not_computed(p);
    const sorted_samples sorted(x, m, y, n);
    if (!sorted.ok()) return not_computed(p);
    const double* a = sorted.a();
    const double* b = sorted.b();
    // Over y's values against x, then over x's values against y, D carried on.
    double D = gap_pass(a, m, b, n, true, 0.0);
    D = gap_pass(b, n, a, m, true, D);
    *p = LambdaDistribution(std::sqrt(effective_size(m, n)) * D);
    return D;
}

double TV_STD KuiperExactTestAdd(const double* a, tv_long na, const double* b, tv_long nb) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, na, b, nb);
    if (na <= 0 || nb <= 0) return kNaN;
    return gap_pass(a, na, b, nb, false, 0.0);
}

double TV_STD KuiperExactTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (!samples_in_domain(m, n)) return not_computed(p);
    const sorted_samples sorted(x, m, y, n);
    if (!sorted.ok()) return not_computed(p);
    const double* a = sorted.a();
    const double* b = sorted.b();
    // The pass over x's values, then the pass over y's values, added in this order.
    const double over_x = KuiperExactTestAdd(b, n, a, m);
    const double over_y = KuiperExactTestAdd(a, m, b, n);
    const double V = over_x + over_y;
    *p = KuiperDistribution(std::sqrt(effective_size(m, n)) * V);
    return V;
}

double TV_STD RosenblattTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (!samples_in_domain(m, n)) return not_computed(p);
    const std::int64_t total = static_cast<std::int64_t>(m) + n;
    const sorted_samples sorted(x, m, y, n);
    pooled_ranks pool(total);
    if (!sorted.ok() || !pool.add(sorted.a(), m) || !pool.add(sorted.b(), n)) return not_computed(p);
    pool.score(rank_scores::mid_ranks);
    // Position i holds the pooled mid-rank of the (i+1)-th smallest x, position
    // m + j that of the (j+1)-th smallest y.
    double Sx = 0.0, Sy = 0.0;
    for (tv_long i = 0; i < m; ++i) {
        const double d = pool[i] - (static_cast<double>(i) + 1);
        Sx += d * d;
    }
    for (tv_long j = 0; j < n; ++j) {
        const double d = pool[static_cast<std::int64_t>(m) + j] - (static_cast<double>(j) + 1);
        Sy += d * d;
    }
    const double md = m, nd = n, Nd = md + nd;
    const double T = (Sy / md + Sx / nd - ((4 * md) * nd - 1) / 6) / Nd;
    *p = A1(T);
    return T;
}

double TV_STD WaldWolfowitzTest(const double* x, tv_long m, const double* y, tv_long n, double* p,
                                tv_long continuity) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p, continuity);
    if (!samples_in_domain(m, n)) return not_computed(p);
    const double R = tv::internal::pooled_runs(x, m, y, n);
    if (std::isnan(R)) return not_computed(p);
    const double md = m, nd = n, Nd = md + nd;
    const double share = (2 * md) / Nd;  // (2m)/N, so that 2mn/N = share·n
    const double mean = share * nd + 1;
    const double variance = (nd * (2 * md) - Nd) * (share * nd / Nd) / (Nd - 1);
    double numerator = R - mean;
    if (continuity == 1) numerator = numerator - 0.5;
    *p = NormalDistribution(numerator / std::sqrt(variance));
    return R;
}

double TV_STD AnsariBradleyTest(const double* x, tv_long m, const double* y, tv_long n, double* p,
                                tv_long tie) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p, tie);
    if (!samples_in_domain(m, n)) return not_computed(p);
    if (no_spread(y, n, x, m)) {
        *p = 0.5;
        return 0.0;
    }
    const tv_long N = m + n;
    pooled_ranks pool(N);
    if (!pool.add(y, n) || !pool.add(x, m)) return not_computed(p);
    double Q = pool.score(rank_scores::ansari_bradley);  // 0 without ties
    if (tie == 0) Q = 0.0;
    const double AB = pool.sum(0, n);

    const double md = m, nd = n, Nd = N;
    double mean, variance;
    if (Parity(N) == 1) {  // N even
        mean = (Nd + 2) * (nd / 4);
        if (Q == 0)
            variance = (Nd - 2) * ((Nd + 2) * ((nd / 48) * md) / (Nd - 1));
        else
            variance = (16 * (Q / (Nd - 1)) / Nd - (Nd + 2) * ((Nd + 2) / (Nd - 1))) * ((nd / 16) * md);
    } else {
        mean = (Nd + 1) * ((Nd + 1) * (nd / 4) / Nd);
        if (Q == 0) {
            // N·N + 3 as an integer: 64 bits hold it exactly for every 32-bit N.
            const double NN3 = static_cast<double>(static_cast<std::int64_t>(N) * N + 3);
            variance = NN3 * ((Nd + 1) * ((nd / 48) * md / Nd) / Nd);
        } else {
            // (N + 1)^4 / (N^2 (N - 1)), the fourth power as ((a·a)·a)·a.
            const double a = Nd + 1;
            const double ratio = (((a * a) * a) * a) / ((Nd * Nd) * (Nd - 1));
            variance = (16 * (Q / (Nd - 1)) / Nd - ratio) * ((nd / 16) * md);
        }
    }
    *p = NormalDistribution((AB - mean) / std::sqrt(variance));
    return AB;
}

double TV_STD SiegelTukeyTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (!samples_in_domain(m, n)) return not_computed(p);
    if (no_spread(y, n, x, m)) {
        *p = 0.5;
        return 0.0;
    }
    pooled_ranks pool(static_cast<std::int64_t>(m) + n);
    if (!pool.add(y, n) || !pool.add(x, m)) return not_computed(p);
    pool.score(rank_scores::siegel_tukey);
    const double S = pool.sum(0, n);
    const double md = m, nd = n, Nd = md + nd;
    const double mean = (nd * 0.5) * (Nd + 1);
    const double variance = ((nd * 0.083333333333) * md) * (Nd + 1);
    *p = NormalDistribution((S - mean) / std::sqrt(variance));
    return S;
}

double TV_STD KlotzTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (!samples_in_domain(m, n)) return not_computed(p);
    if (no_spread(x, m, y, n)) {
        *p = 0.5;
        return 0.0;
    }
    const tv_long N = m + n;
    pooled_ranks pool(N);
    work_buffer<double> untied(N);
    if (!untied.ok() || !pool.add(x, m) || !pool.add(y, n)) return not_computed(p);
    pool.score(rank_scores::mid_ranks);
    const double Nd = N, md = m, nd = n;

    // The untied scores q_i = InverseNormalDistribution(i/(N + 1)), i = 1..N.
    double A2 = 0.0, A4 = 0.0;
    for (tv_long i = 1; i <= N; ++i) {
        const double q = InverseNormalDistribution(static_cast<double>(i) / (Nd + 1));
        untied[static_cast<std::size_t>(i - 1)] = q;
        A2 += q * q;
        A4 += ((q * q) * q) * q;
    }
    // S over x's mid-ranks R: an integer rank i has the argument i/(N + 1) of
    // q_i exactly, so its score is taken from the table (the same bits as a
    // fresh call); a tied half-integer rank gets its own quantile.
    double S = 0.0;
    for (tv_long i = 0; i < m; ++i) {
        const double R = pool[i];
        const double q = R == std::floor(R) && R >= 1 && R <= Nd ? untied[static_cast<std::size_t>(R) - 1]
                                                                    : InverseNormalDistribution(R / (Nd + 1));
        S += q * q;
    }
    const double E = md * A2 / Nd;
    const double variance = nd * (md * A4 / Nd) / (Nd - 1) - nd * (E * E / md) / (Nd - 1);
    *p = NormalDistribution((S - E) / std::sqrt(variance));
    return S;
}

double TV_STD ConoverTest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (!samples_in_domain(m, n)) return not_computed(p);
    const double mean1 = Mean(x, m);
    const double mean2 = Mean(y, n);
    if (no_spread(x, m, y, n)) {
        *p = 0.5;
        return 0.0;
    }
    const tv_long N = m + n;
    pooled_ranks pool(N);
    if (!pool.ok()) return not_computed(p);
    for (tv_long i = 0; i < m; ++i) {
        const double d = std::fabs(x[i] - mean1);
        pool.add(&d, 1);
    }
    for (tv_long j = 0; j < n; ++j) {
        const double d = std::fabs(y[j] - mean2);
        pool.add(&d, 1);
    }
    pool.score(rank_scores::mid_ranks);
    double S = 0.0;
    for (tv_long i = 0; i < m; ++i) S += pool[i] * pool[i];
    double M2 = 0.0, M4 = 0.0;
    for (tv_long k = 0; k < N; ++k) {
        const double r2 = pool[k] * pool[k];
        M2 += r2;
        M4 += r2 * r2;
    }
    const double md = m, nd = n, Nd = N;
    const double r = M2 / Nd;
    const double variance = nd * (md * M4 / Nd) / (Nd - 1) - nd * (md * (r * r)) / (Nd - 1);
    *p = NormalDistribution((S - md * r) / std::sqrt(variance));
    return S;
}
