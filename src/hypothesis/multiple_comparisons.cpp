// Multiple comparisons after a k-sample analysis: a statistic for every pair
// of groups, written in pair order (0,1), (0,2), ..., (k-2,k-1).
//
//   Scheffe      |m_i - m_j| / sqrt((1/n_j + 1/n_i) MSW), SSW about the means
//   Dunn         mean-rank differences, their standard error and z
//   Conover      mean-rank differences and Conover-Iman's t, with H from
//                KruskalWallis
//   Tukey        the studentized range q of k equal groups
//   Duncan       Duncan's t, with the spans of the sorted means
//   ScheffePair  Scheffe's F for every pair of rows and of columns of a
//                two-way table without replication
//
// Every routine returns a status code and no probability; the caller refers
// the statistics to their laws (RangeStudentDistribution for q,
// DunnDistribution for z, the F and t distributions).  The arithmetic is
// written in the order that fixes its rounding: sums start at zero and run in
// index order, sizes (N - k, N + 1, k(n - 1), r c) are 32-bit integers, so
// every build gives the same bits.  Only + - * / and sqrt are used.
// Accuracy against R's aov, rank and kruskal.test pieces: within 2e-15 for
// Scheffe, Dunn and Conover; Tukey, Duncan and ScheffePair take their sums of
// squares in one pass (Q - B), which costs up to 5e-14 on small tables.
//
// Our guards, checked before any value is read: a negative group size, row or
// column count returns StatusDegenerate; sizes whose total (or r c, k n) does
// not fit a 32-bit count return StatusNoMemory, as every working table of more
// than 2^31 - 1 elements does in this library.  Other degenerate data (an empty
// group, a single group, a one-value group) give the IEEE values of the
// formulas.  On any status other than StatusOk nothing is written.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "hypothesis/grouped_sample.hpp"

#include <cmath>
#include <cstdlib>

namespace {

using tv::internal::add32;
using tv::internal::mul32;
using tv::internal::sub32;
using tv::internal::work_buffer;

// Degenerate-data threshold of the sums of squares (a strict comparison, so
// that 1e-6 itself and a NaN pass).
constexpr double kDegenerate = 1e-6;

// Element count of a working array of one entry per group, row or column: a
// count of zero or less asks for nothing.
long long entries(tv_long count) noexcept { return count > 0 ? count : 0; }

// The guard on the group sizes of a grouped sample.
tv_long group_sizes_status(const tv_long* n, tv_long k) noexcept {
    const long long total = tv::internal::grouped_values(n, k);
    if (total < 0) return StatusDegenerate;
    if (!tv::internal::fits_32bit(total)) return StatusNoMemory;
    return StatusOk;
}

// The guard on a BlockTable of `rows` values in each of `cols` columns.
tv_long block_table_status(tv_long rows, tv_long cols) noexcept {
    if (rows < 0 || cols < 0) return StatusDegenerate;
    if (tv::internal::matrix_cells(rows, cols) < 0) return StatusNoMemory;
    return StatusOk;
}

// Calls f(i, j, p) for every pair i < j of `count` items, p running through
// pair order.  The position is 64-bit so that no pair count can wrap it.
template <class F>
void for_each_pair(tv_long count, F f) noexcept {
    long long p = 0;
    for (tv_long i = 0; i < count; ++i)
        for (tv_long j = i + 1; j < count; ++j, ++p) f(i, j, static_cast<std::size_t>(p));
}

// Mean ranks of the groups: mid-ranks of the pooled values by the rank-test
// idiom (ascending, Rank), then each group's rank sum over its size.  An
// empty group's mean rank is 0/0.
tv_long mean_ranks(const double* x, const tv_long* n, tv_long k, tv_long N, double* rbar) noexcept {
    tv::internal::pooled_ranks pooled(N);
    if (!pooled.ok()) return StatusNoMemory;
    pooled.add(x, N);
    pooled.score(tv::internal::rank_scores::mid_ranks);
    long long at = 0;
    for (tv_long j = 0; j < k; ++j) {
        rbar[j] = pooled.sum(at, n[j]) / n[j];
        at += n[j];
    }
    return StatusOk;
}

}  // namespace

tv_long TV_STD Scheffe(const double* x, const tv_long* n, tv_long k, double* t) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, t);
    work_buffer<double> m(entries(k));
    if (!m.ok()) return StatusNoMemory;
    const tv_long guard = group_sizes_status(n, k);
    if (guard != StatusOk) return guard;
    const tv_long N = tv::internal::total_size(n, k);
    std::size_t at = 0;
    for (tv_long j = 0; j < k; ++j) {
        double T = 0.0;
        for (tv_long i = 0; i < n[j]; ++i) T += x[at + i];
        m[j] = T / n[j];
        at += n[j];
    }
    // The within-group sum of squares about the means, a second pass.
    double SSW = 0.0;
    at = 0;
    for (tv_long j = 0; j < k; ++j) {
        for (tv_long i = 0; i < n[j]; ++i) {
            const double d = x[at + i] - m[j];
            SSW += d * d;
        }
        at += n[j];
    }
    if (SSW < kDegenerate) return StatusDegenerate;
    const double MSW = SSW / sub32(N, k);
    for_each_pair(k, [&](tv_long i, tv_long j, std::size_t p) {
        t[p] = std::fabs(m[i] - m[j]) / std::sqrt((1.0 / n[j] + 1.0 / n[i]) * MSW);
    });
    return StatusOk;
}

tv_long TV_STD Dunn(const double* x, const tv_long* n, tv_long k, double* d, double* se, double* z) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, d, se, z);
    work_buffer<double> rbar(entries(k));
    if (!rbar.ok()) return StatusNoMemory;
    const tv_long guard = group_sizes_status(n, k);
    if (guard != StatusOk) return guard;
    const tv_long N = tv::internal::total_size(n, k);
    const tv_long status = mean_ranks(x, n, k, N, rbar.data());
    if (status != StatusOk) return status;
    // No tie correction: the variance of the ranks is N(N + 1)/12.
    for_each_pair(k, [&](tv_long i, tv_long j, std::size_t p) {
        const double diff = std::fabs(rbar[i] - rbar[j]);
        const double s = std::sqrt(add32(N, 1) * ((1.0 / n[i] + 1.0 / n[j]) * N) / 12);
        d[p] = diff;
        se[p] = s;
        z[p] = diff / s;
    });
    return StatusOk;
}

tv_long TV_STD Conover(const double* x, const tv_long* n, tv_long k, double* d, double* t, tv_long ties) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, d, t, ties);
    work_buffer<double> rbar(entries(k));
    if (!rbar.ok()) return StatusNoMemory;
    const tv_long guard = group_sizes_status(n, k);
    if (guard != StatusOk) return guard;
    const tv_long N = tv::internal::total_size(n, k);
    // H first, before this routine holds its own pool of N values.
    const double H = KruskalWallis(x, n, k, ties);
    const tv_long status = mean_ranks(x, n, k, N, rbar.data());
    if (status != StatusOk) return status;
    // The variance of the ranks enters as N(N + 1)/12 whatever the ties; the
    // flag reaches only H.
    for_each_pair(k, [&](tv_long i, tv_long j, std::size_t p) {
        const double diff = std::fabs(rbar[i] - rbar[j]);
        d[p] = diff;
        t[p] = diff / std::sqrt((sub32(N, 1) - H) * (add32(N, 1) * ((1.0 / n[i] + 1.0 / n[j]) * N) / 12) / sub32(N, k));
    });
    return StatusOk;
}

tv_long TV_STD Tukey(const double* x, tv_long n, tv_long k, double* q) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, q);
    const tv_long guard = block_table_status(n, k);
    if (guard != StatusOk) return guard;
    work_buffer<double> T(entries(k));
    if (!T.ok()) return StatusNoMemory;
    // One pass: the group sums, Q and B; SSW = Q - B.
    double Q = 0.0, B = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double* g = x + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
        double s = 0.0;
        for (tv_long i = 0; i < n; ++i) {
            s += g[i];
            Q += g[i] * g[i];
        }
        T[j] = s;
        B += s * s / n;
    }
    const double SSW = Q - B;
    if (SSW < kDegenerate) return StatusDegenerate;
    const double MSW = SSW / mul32(k, n - 1);
    for (tv_long j = 0; j < k; ++j) T[j] = T[j] / n;
    for_each_pair(k, [&](tv_long i, tv_long j, std::size_t p) { q[p] = std::fabs(T[i] - T[j]) / std::sqrt(MSW / n); });
    return StatusOk;
}

tv_long TV_STD Duncan(const double* x, const tv_long* n, tv_long k, double* t, tv_long* span) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, t, span);
    work_buffer<double> m(entries(k));
    work_buffer<double> sorted(entries(k));
    work_buffer<tv_long> P(entries(k));
    if (!m.ok() || !sorted.ok() || !P.ok()) return StatusNoMemory;
    const tv_long guard = group_sizes_status(n, k);
    if (guard != StatusOk) return guard;
    const tv_long N = tv::internal::total_size(n, k);
    // One pass: the group sums T_j, Q, G and B.
    double Q = 0.0, G = 0.0, B = 0.0;
    std::size_t at = 0;
    for (tv_long j = 0; j < k; ++j) {
        double T = 0.0;
        for (tv_long i = 0; i < n[j]; ++i) {
            T += x[at + i];
            Q += x[at + i] * x[at + i];
        }
        at += n[j];
        m[j] = T;
        G += T;
        B += T * T / n[j];
    }
    const double CT = G * G / N;
    const double SSW = (Q - CT) - (B - CT);
    const double h = SSW / sub32(N, k) / 2;  // half the within-group mean square
    if (SSW < kDegenerate) return StatusDegenerate;
    for (tv_long j = 0; j < k; ++j) m[j] = m[j] / n[j];
    for_each_pair(k, [&](tv_long i, tv_long j, std::size_t p) {
        t[p] = std::fabs(m[i] - m[j]) / std::sqrt((1.0 / n[j] + 1.0 / n[i]) * h);
    });
    // Spans by sorted position: P[l] is the group of the l-th smallest mean
    // (SortArrayUp: first minimum, not stable), and each pair (l, m) of sorted
    // positions gets the distance between their group numbers.
    for (tv_long j = 0; j < k; ++j) sorted[j] = m[j];
    SortArrayUp(sorted.data(), k, P.data());
    for_each_pair(k, [&](tv_long l, tv_long u, std::size_t p) { span[p] = std::abs(P[l] - P[u]); });
    return StatusOk;
}

tv_long TV_STD ScheffePair(const double* x, tv_long r, tv_long c, double* Frow, double* Fcol) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, r, c, Frow, Fcol);
    const tv_long guard = block_table_status(r, c);
    if (guard != StatusOk) return guard;
    work_buffer<double> R(entries(r));
    work_buffer<double> C(entries(c));
    if (!R.ok() || !C.ok()) return StatusNoMemory;
    const std::size_t rows = static_cast<std::size_t>(entries(r));
    // Columns: sums over their r contiguous values, with Q in index order.
    double Q = 0.0, G = 0.0, Bc = 0.0;
    for (tv_long j = 0; j < c; ++j) {
        const double* col = x + static_cast<std::size_t>(j) * rows;
        double s = 0.0;
        for (tv_long i = 0; i < r; ++i) {
            s += col[i];
            Q += col[i] * col[i];
        }
        C[j] = s;
        G += s;
        Bc += s * s / r;
    }
    // Rows: sums over their c values, stride r.
    double G2 = 0.0, Br = 0.0;
    for (tv_long i = 0; i < r; ++i) {
        double s = 0.0;
        for (tv_long j = 0; j < c; ++j) s += x[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * rows];
        R[i] = s;
        G2 += s;
        Br += s * s / c;
    }
    const tv_long rc = mul32(r, c);
    const double CT = G * G / rc;
    const double SST = Q - CT;
    const double SScol = Bc - CT;
    const double SSrow = Br - G2 * G2 / rc;
    const double MSres = (SST - SScol - SSrow) / (c - 1) / (r - 1);
    if (MSres < kDegenerate) return StatusDegenerate;
    for (tv_long i = 0; i < r; ++i) R[i] = R[i] / c;
    for (tv_long j = 0; j < c; ++j) C[j] = C[j] / r;
    for_each_pair(r, [&](tv_long i, tv_long j, std::size_t p) {
        const double diff = R[i] - R[j];
        Frow[p] = c * (diff * diff) / (r - 1) / MSres / 2;
    });
    for_each_pair(c, [&](tv_long i, tv_long j, std::size_t p) {
        const double diff = C[i] - C[j];
        Fcol[p] = r * (diff * diff) / (c - 1) / MSres / 2;
    });
    return StatusOk;
}
