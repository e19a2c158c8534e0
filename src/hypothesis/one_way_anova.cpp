// One-way analysis of variance, k-sample rank statistics and tests of equal
// variances over a grouped sample (k groups stored end to end, n[j] values each).
//
// Every routine returns its statistic only; the caller refers it to the F,
// chi-square or normal law.  Sums start at zero and run in index order, group
// by group; sizes derived from counts (N, N - k, 3(N + 1), n_j * n_j, ...) are
// formed in 32-bit arithmetic as the callers' contract states.  Degenerate data
// give the IEEE result of the formulas (an infinite or NaN statistic); working
// storage that cannot be obtained gives NaN.  A negative group size, a total
// that wraps 32 bits, or (CochraneG) k groups of n values beyond 2^31 - 1 give
// NaN before any value is read.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "hypothesis/grouped_sample.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using tv::internal::groups_fit;
using tv::internal::mul32;
using tv::internal::total_size;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The between-group F of values z grouped by n.
double anova_f(const double* z, const tv_long* n, tv_long k) noexcept {
    const tv_long N = total_size(n, k);
    double Q = 0.0, G = 0.0, B = 0.0;
    tv_long at = 0;
    for (tv_long j = 0; j < k; ++j) {
        double T = 0.0;
        for (tv_long i = 0; i < n[j]; ++i, ++at) {
            T += z[at];
            Q += z[at] * z[at];
        }
        G += T;
        B += T * T / n[j];
    }
    const double CT = G * G / N;
    const double SST = Q - CT;
    const double SSB = B - CT;
    return (SSB / (static_cast<double>(k) - 1.0)) / ((SST - SSB) / (static_cast<double>(N) - k));
}

// Absolute deviations of each value from its group's centre, then ANOVA on them.
template <class Centre>
double anova_of_deviations(const double* x, const tv_long* n, tv_long k, Centre centre) noexcept {
    const tv_long N = total_size(n, k);
    if (!groups_fit(n, k, N)) return kNaN;
    work_buffer<double> z(N);
    if (!z.ok()) return kNaN;
    tv_long at = 0;
    for (tv_long j = 0; j < k; ++j) {
        const double c = centre(x + at, n[j]);
        for (tv_long i = 0; i < n[j]; ++i, ++at) z[at] = std::fabs(x[at] - c);
    }
    return anova_f(z.data(), n, k);
}

}  // namespace

double TV_STD Variance(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    double S = 0.0, Q = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        S += x[i];
        Q += x[i] * x[i];
    }
    const double m = S / n;
    return (Q - (n * m) * m) / (static_cast<double>(n) - 1.0);
}

double TV_STD ANOVA(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    if (!groups_fit(n, k, total_size(n, k))) return kNaN;
    return anova_f(x, n, k);
}

double TV_STD KruskalWallis(const double* x, const tv_long* n, tv_long k, tv_long ties) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, ties);
    const tv_long N = total_size(n, k);
    if (!groups_fit(n, k, N)) return kNaN;
    tv::internal::pooled_ranks pooled(N);
    if (!pooled.ok()) return kNaN;
    pooled.add(x, N);
    double c = pooled.score(tv::internal::rank_scores::kruskal);
    if (ties == 0) c = 1.0;
    const double* r = pooled.scores();
    double S = 0.0;
    tv_long at = 0;
    for (tv_long j = 0; j < k; ++j) {
        double R = 0.0;
        for (tv_long i = 0; i < n[j]; ++i, ++at) R += r[at];
        S += R * R / n[j];
    }
    return (12 * S / N / (N + 1) - mul32(3, N + 1)) / c;
}

double MannWhitneyTest(double* x, double* y, tv_long n1, tv_long n2) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n1, n2);
    tv::internal::pooled_ranks pooled(static_cast<long long>(n1) + n2);
    if (!pooled.ok()) return kNaN;
    pooled.add(x, n1);
    pooled.add(y, n2);
    pooled.score(tv::internal::rank_scores::mid_ranks);
    const double R1 = pooled.sum(0, n1);
    const double R2 = pooled.sum(n1, n2);
    const double mn = tv::internal::exact_product(n1, n2);
    const double U1 = mn + ((n1 + 1) * (0.5 * n1) - R1);
    const double U2 = mn + ((n2 + 1) * (0.5 * n2) - R2);
    return U1 >= U2 ? U1 : U2;
}

double TV_STD JonckheereTerpstra(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    const tv_long N = total_size(n, k);
    if (!groups_fit(n, k, N)) return kNaN;
    double J = 0.0;
    tv_long start_i = 0;
    for (tv_long i = 0; i < k; ++i) {
        tv_long start_j = start_i + n[i];
        for (tv_long j = i + 1; j < k; ++j) {
            J += MannWhitneyTest(const_cast<double*>(x + start_i), const_cast<double*>(x + start_j), n[i], n[j]);
            start_j += n[j];
        }
        start_i += n[i];
    }
    double A = 0.0, B = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const tv_long nn = mul32(n[j], n[j]);
        A += nn;
        B += mul32(nn, 2 * n[j] + 3);
    }
    const tv_long NN = mul32(N, N);
    return (J - (NN - A) / 4) / std::sqrt((mul32(NN, 2 * N + 3) - B) / 72);
}

double TV_STD Bartlett(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    const tv_long N = total_size(n, k);
    if (!groups_fit(n, k, N)) return kNaN;
    double D = 0.0, L = 0.0, P = 0.0;
    tv_long at = 0;
    for (tv_long j = 0; j < k; ++j) {
        D += 1.0 / (n[j] - 1);
        const double s2 = Variance(x + at, n[j]);
        if (s2 < 1e-6) return 0.0;
        L += (n[j] - 1) * tv::internal::log(s2);
        P += (n[j] - 1) * s2;
        at += n[j];
    }
    const tv_long f = tv::internal::sub32(N, k);
    return (f * tv::internal::log(P / f) - L) / (1 + (D - 1.0 / f) / 3 / (static_cast<double>(k) - 1.0));
}

double TV_STD CochraneG(const double* x, tv_long n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    if (tv::internal::matrix_cells(n, k) < 0) return kNaN;
    work_buffer<double> s2(k);
    if (!s2.ok()) return kNaN;
    double total = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        s2[j] = Variance(x + static_cast<std::ptrdiff_t>(j) * n, n);
        total += s2[j];
    }
    return MaximumOf(s2.data(), k) / total;
}

double TV_STD Levene(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    return anova_of_deviations(x, n, k, [](const double* g, tv_long m) { return VectorSum(g, m) / m; });
}

double TV_STD Brown(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    return anova_of_deviations(x, n, k, [](const double* g, tv_long m) {
        double med = kNaN, lo = kNaN, hi = kNaN;
        Median(g, m, 0.95, &med, &lo, &hi);
        return med;
    });
}
