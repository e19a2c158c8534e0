// Block-design tests: k treatments observed in n blocks, the value of block i
// under treatment j at x[i + j*n].  Friedman's rank statistic (with optional
// tie correction), Quade's range-weighted F, Page's statistic for ordered
// alternatives and Cochran's Q for 0/1 data.  None computes a probability.
//
// Within-block ranks go through the rank-test idiom (sort ascending with its
// permutation, score, scatter back) one block at a time.  Every sum starts at
// 0 and adds its terms in ascending index order, treatment by treatment and
// block by block within a treatment, so that all builds round alike.
//
// Guards (our choice): n <= 0, k <= 0 or an n*k that does not fit a 32-bit
// count give NaN without reading x, as does working storage that cannot be
// obtained; Page then leaves L unwritten.  Other sizes below the usual
// n >= 2, k >= 2 follow IEEE arithmetic (one treatment divides by k - 1 = 0).
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using tv::internal::matrix_cells;
using tv::internal::mul32;
using tv::internal::pooled_ranks;
using tv::internal::rank_scores;
using tv::internal::sub32;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whether the table has something to read and a 32-bit cell count.
bool table_ok(tv_long n, tv_long k) noexcept { return n > 0 && k > 0 && matrix_cells(n, k) > 0; }

// Ranks block i's k values (stride n) into the pool with `kind` and writes
// them to ranks[i + j*n]; returns the score routine's tie statistic.
double rank_block(pooled_ranks& pool, const double* x, tv_long n, tv_long k, tv_long i, rank_scores kind,
                  double* ranks) noexcept {
    pool.clear();
    for (tv_long j = 0; j < k; ++j) pool.add(x + i + static_cast<long long>(j) * n, 1);
    const double ties = pool.score(kind);
    for (tv_long j = 0; j < k; ++j) ranks[i + static_cast<long long>(j) * n] = pool[j];
    return ties;
}

// Sum of treatment j's n entries of a table, block by block.
double treatment_sum(const double* t, tv_long n, tv_long j) noexcept {
    const double* c = t + static_cast<long long>(j) * n;
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s += c[i];
    return s;
}

}  // namespace

double TV_STD Friedman(const double* x, tv_long n, tv_long k, tv_long ties) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, ties);
    if (!table_ok(n, k)) return kNaN;
    pooled_ranks pool(k);
    work_buffer<double> ranks(matrix_cells(n, k));
    if (!pool.ok() || !ranks.ok()) return kNaN;
    const double kd = static_cast<double>(k);
    double ts = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        // RankFriedman returns the sum of t^3 over every run, singletons
        // included, so subtracting k leaves the block's sum of (t^3 - t).
        ts += rank_block(pool, x, n, k, i, rank_scores::friedman, ranks.data()) - kd;
    }
    if (ties == 0) ts = 0.0;
    // n(k + 1)/2 is exact: a half-integer when n is odd and k even.
    const double centre = static_cast<double>(n) * (static_cast<double>(k) + 1.0) / 2.0;
    double a = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double d = treatment_sum(ranks.data(), n, j) - centre;
        a += d * d;
    }
    const double nk = static_cast<double>(n) * kd;
    return 12.0 * a / ((static_cast<double>(k) + 1.0) * nk - ts / static_cast<double>(sub32(k, 1)));
}

double TV_STD Quade(const double* x, tv_long n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    if (!table_ok(n, k)) return kNaN;
    const tv_long cells = matrix_cells(n, k);
    pooled_ranks block(k);
    pooled_ranks ranges(n);
    work_buffer<double> r(cells);
    work_buffer<double> s(cells);
    work_buffer<double> range(n);
    if (!block.ok() || !ranges.ok() || !r.ok() || !s.ok() || !range.ok()) return kNaN;
    for (tv_long i = 0; i < n; ++i) {
        rank_block(block, x, n, k, i, rank_scores::mid_ranks, r.data());
        // The range is the last sorted value minus the first: the pool's
        // permutation names the treatments that hold them.
        const tv_long* p = block.permutation();
        range[static_cast<std::size_t>(i)] = x[i + static_cast<long long>(p[k - 1]) * n] - x[i + static_cast<long long>(p[0]) * n];
    }
    ranges.add(range.data(), n);
    ranges.score(rank_scores::mid_ranks);
    // (k + 1)/2 is exact: a half-integer when k is even.
    const double centre = (static_cast<double>(k) + 1.0) / 2.0;
    for (tv_long j = 0; j < k; ++j) {
        for (tv_long i = 0; i < n; ++i) {
            const long long c = i + static_cast<long long>(j) * n;
            s[static_cast<std::size_t>(c)] = (r[static_cast<std::size_t>(c)] - centre) * ranges[i];
        }
    }
    double b = 0.0;
    double a = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double sj = treatment_sum(s.data(), n, j);
        b += sj * sj;
    }
    b /= static_cast<double>(n);
    for (long long c = 0; c < cells; ++c) a += s[static_cast<std::size_t>(c)] * s[static_cast<std::size_t>(c)];
    return static_cast<double>(n - 1) * b / (a - b);
}

double TV_STD Page(const double* x, tv_long n, tv_long k, double* L) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, L);
    if (!table_ok(n, k)) return kNaN;
    pooled_ranks pool(k);
    work_buffer<double> ranks(matrix_cells(n, k));
    work_buffer<double> sums(k);
    if (!pool.ok() || !ranks.ok() || !sums.ok()) return kNaN;
    for (tv_long i = 0; i < n; ++i) rank_block(pool, x, n, k, i, rank_scores::mid_ranks, ranks.data());
    for (tv_long j = 0; j < k; ++j) sums[static_cast<std::size_t>(j)] = treatment_sum(ranks.data(), n, j);
    // Sorting the sums before weighting makes L the largest weighted sum over
    // all orderings of the treatments, whatever their order in x.
    SortArrayUp0(sums.data(), k);
    *L = 0.0;
    for (tv_long j = 0; j < k; ++j) *L += static_cast<double>(j + 1) * sums[static_cast<std::size_t>(j)];
    const double kd = static_cast<double>(k);
    const double b = static_cast<double>(sub32(mul32(mul32(k, k), k), k));
    const double mean = static_cast<double>(n) * kd * (static_cast<double>(k) + 1.0) * (static_cast<double>(k) + 1.0) / 4.0;
    return (*L - mean) / std::sqrt(static_cast<double>(n) * b * b / 144.0 / static_cast<double>(sub32(k, 1)));
}

double TV_STD CochraneQ(const double* x, tv_long n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    if (!table_ok(n, k)) return kNaN;
    double a1 = 0.0;
    double t = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double c = treatment_sum(x, n, j);
        a1 += c * c;
        t += c;
    }
    double a2 = 0.0;
    double t2 = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        double r = 0.0;
        for (tv_long j = 0; j < k; ++j) r += x[i + static_cast<long long>(j) * n];
        a2 += r * r;
        t2 += r;
    }
    const double kd = static_cast<double>(k);
    return std::fabs(static_cast<double>(sub32(k, 1)) * (kd * a1 - t * t) / (kd * t2 - a2));
}
