// Exact tests by enumeration: the two-sample permutation test on sums and its
// rank form (exact Wilcoxon rank-sum), the paired sign-flip permutation test
// and its rank form, the sign test, McNemar's exact test and the exact runs
// test; and the subset-sum count that the two-sample test uses.
//
// Method: every outcome is visited.  The subsets of the two-sample test are
// visited in lexicographic order of their positions; each subset's sum is
// the running sum of its values in position order from 0.0, the additions
// that VectorSum of the subset would make, so it is carried down the
// enumeration instead of being formed afresh (k times fewer additions, the
// same bits).  The sign patterns of the paired test are visited depth-first
// over the positions, each pattern's sum again the running sum in index
// order; a count does not depend on the order of the patterns.  Ranks are
// the pooled mid-ranks of the shared rank-test idiom.  McNemar's exact sums
// take the ln-factorials of McNemarDistribution from one running-sum table.
// The tests check all three against the written loops bit for bit.
//
// RandomITest and RandomTest (so WilcoxonExact and WilcoxonSignedExact, whose
// mid-ranks are multiples of 1/2) count by sums instead wherever every value
// is a multiple of 2^-e for some e <= 12 and the magnitudes, scaled by 2^e,
// sum to less than 2^53: then every partial sum of the enumeration is exact
// and the count by dynamic programming over the scaled sums is the same
// count, bit for bit while it is below 2^53.  Its table is capped at 2^23
// cells and 2^31 updates: the rank-sum form reaches about 180 + 180 values
// (100 + 1100, 50 + 10000), the signed-rank form about 1600 pairs; beyond
// that the enumeration's own domain applies.
//
// Domain and our choices outside it (each routine still returns at once):
//   - more than 2^31 steps of the subset enumeration ((N + 1 choose k) - 1
//     partial subsets, about N choose k when k is well below N): Combination writes
//     NaN and returns StatusDegenerate, CombinationAdd adds nothing and
//     writes NaN, RandomITest and WilcoxonExact return NaN and write NaN
//     when the values cannot be counted by sums either;
//     they also do so when working storage is not obtained;
//   - an empty or negative-sized sample: RandomITest and WilcoxonExact
//     return 0 and write 0.5, the rule for degenerate two-sample data;
//   - n <= 0: RandomTest and WilcoxonSignedExact return 0 and write 0.5;
//     n > 30 (2^n no longer fits in 32 bits) where the differences cannot be
//     counted by sums: they return NaN and write NaN;
//   - McNemarExact with a negative, NaN or infinite count, or with more than
//     2^24 discordant pairs: returns (b - c)^2 / (b + c) and writes NaN;
//   - WaldWolfowitzExact with a negative size or sizes whose sum leaves the
//     32-bit range: returns NaN and writes NaN, reading nothing.
// The enumerations use no recursion deeper than 30 levels: the subsets are
// walked with the caller's idx array as the only stack.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/log_factorial_table.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "hypothesis/pooled_runs.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

namespace el = tv::internal;  // exp with the same bits in every build
using std::int64_t;
using std::uint64_t;
using tv::internal::log_factorial_table;
using tv::internal::pooled_ranks;
using tv::internal::rank_scores;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The most steps a subset count takes.  Enumerating the k-subsets of n
// positions visits C(n + 1, k) - 1 partial subsets (C(n - k + j, j) of each
// length j = 1..k), which bounds both the C(n, k) complete subsets and the
// work: C(n + 1, k) must not exceed 2^31.
constexpr uint64_t kMostSubsetSteps = 2147483648u;

// The largest paired sample whose 2^n sign patterns fit in 32 bits.
constexpr tv_long kMostSignedPairs = 30;

// The most discordant pairs McNemarExact sums over: 2^24.
constexpr double kMostDiscordantPairs = 16777216.0;

// C(n, k) if it is at most cap, else cap + 1; 0 for k < 0 or k > n.  The
// running product C(n - k + i, i) stays below 2^62 before each division.
uint64_t bounded_binomial(int64_t n, int64_t k, uint64_t cap) noexcept {
    if (k < 0 || n < 0 || k > n) return 0;
    if (k > n - k) k = n - k;
    uint64_t c = 1;
    for (int64_t i = 1; i <= k; ++i) {
        c = c * static_cast<uint64_t>(n - k + i) / static_cast<uint64_t>(i);
        if (c > cap) return cap + 1;
    }
    return c;
}

// The written recursion of CombinationAdd, as a loop: positions depth..k-1 of
// idx run through every completion in lexicographic order, idx[d] from
// idx[d-1] + 1 (0 at d = 0) to n - k + d; sel[d] = x[idx[d]]; a complete
// subset counts when thr >= the sum of sel[0..k-1] in position order.  With
// partial (k doubles) the sums are carried as partial[d] = partial[d-1] +
// sel[d]; without it each subset is summed by VectorSum.  Both leave idx and
// sel as the recursion does.
void count_subsets(const double* x, int64_t n, int64_t k, double* sel, double thr, tv_long* idx, double* count,
                   int64_t depth, double* partial) noexcept {
    const double base = partial != nullptr ? VectorSum(sel, static_cast<tv_long>(depth)) : 0.0;
    double c = *count;  // 1.0 is added per subset, as to *count
    int64_t d = depth;
    idx[d] = depth == 0 ? -1 : idx[d - 1];
    while (d >= depth) {
        ++idx[d];
        if (idx[d] > n - k + d) {
            --d;
            continue;
        }
        if (d == k - 1 && partial != nullptr) {
            // The last position runs to n - 1 in one tight loop; sel, partial
            // and idx end as the recursion leaves them.
            const double before = d == depth ? base : partial[d - 1];
            for (int64_t i = idx[d]; i < n; ++i)
                if (thr >= before + x[i]) c = c + 1.0;
            sel[d] = x[n - 1];
            partial[d] = before + sel[d];
            idx[d] = static_cast<tv_long>(n);
            --d;
            continue;
        }
        sel[d] = x[idx[d]];
        if (partial != nullptr) partial[d] = (d == depth ? base : partial[d - 1]) + sel[d];
        if (d == k - 1) {
            if (thr >= VectorSum(sel, static_cast<tv_long>(k))) c = c + 1.0;
        } else {
            ++d;
            idx[d] = idx[d - 1];
        }
    }
    *count = c;
}

// Whether the completions of positions depth..k-1 from positions first..n-1
// are few enough to visit.
bool subsets_in_domain(int64_t n, int64_t k, int64_t depth = 0, int64_t first = 0) noexcept {
    return bounded_binomial(n - first + 1, k - depth, kMostSubsetSteps) <= kMostSubsetSteps;
}

// ---- counting by sums ----
//
// Where every value is an integer multiple of 2^-e (e <= kMostScaleBits) and
// the magnitudes sum to less than 2^53·2^-e, every partial sum the
// enumerations form is exact, so a subset's sum does not depend on the order
// of its additions and the count is that of the exact sums.  It is then
// counted by dynamic programming over the scaled integer sums: cells c[j][t]
// = the number of j-subsets of the values seen so far with sum t, each new
// value adding c[j - 1][t - v] to c[j][t].  The cells are doubles; every cell
// that feeds the answer is at most the answer, so the count is exact whenever
// it is below 2^53 (beyond, it is the count rounded along the way).

// The largest scale tried: values with more fractional bits keep the enumeration.
constexpr int kMostScaleBits = 12;
// The table and the work of a count by sums: 2^23 cells (64 MB), 2^31 updates.
constexpr double kMostSumCells = 8388608.0;
constexpr double kMostSumUpdates = 2147483648.0;

// Each v[i]·2^e as an integer, with e the fewest bits that make them all
// integers; false where that needs more than kMostScaleBits, a value is not
// finite, or the magnitudes reach 2^53 once scaled.
bool scaled_integers(const double* v, int64_t n, int64_t* out, int* e_out) noexcept {
    int e = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (!(std::fabs(v[i]) < 0x1p52)) return false;
        while (std::ldexp(v[i], e) != std::floor(std::ldexp(v[i], e))) {
            if (++e > kMostScaleBits) return false;
        }
    }
    double total = 0.0;  // a sum of integers, exact while below 2^53
    for (int64_t i = 0; i < n; ++i) {
        const double w = std::ldexp(v[i], e);
        total += std::fabs(w);
        if (!(total < 0x1p53)) return false;
        out[i] = static_cast<int64_t>(w);
    }
    *e_out = e;
    return true;
}

// The number of q-subsets of u[0..n-1] (all >= 0) whose sum is at most L,
// or -1 where the table or the work would be too large.
double count_sized_subsets_by_sums(const int64_t* u, int64_t n, int64_t q, int64_t L) noexcept {
    if (L < 0) return 0.0;
    // Sums above L never come back down: the table stops there, or at the
    // largest sum a q-subset can reach.
    int64_t sum = 0, most = 0;
    for (int64_t i = 0; i < n; ++i) {
        sum += u[i];
        most = u[i] > most ? u[i] : most;
    }
    const double bound = static_cast<double>(q) * static_cast<double>(most);
    const int64_t reach = bound < static_cast<double>(sum) ? q * most : sum;
    const int64_t top = L < reach ? L : reach;
    const double cells = (static_cast<double>(q) + 1.0) * (static_cast<double>(top) + 1.0);
    if (cells > kMostSumCells || cells * static_cast<double>(n) > kMostSumUpdates) return -1.0;
    const int64_t width = top + 1;
    work_buffer<double> table(static_cast<long long>((q + 1) * width));
    if (!table.ok()) return -1.0;
    double* c = table.data();
    c[0] = 1.0;  // the empty subset
    for (int64_t i = 0; i < n; ++i) {
        const int64_t v = u[i];
        if (v > top) continue;
        // Rows that the values after this one can no longer complete to q
        // are left as they are: no later row reads them.
        const int64_t jmax = i + 1 < q ? i + 1 : q;
        const int64_t jmin = q - (n - 1 - i) > 1 ? q - (n - 1 - i) : 1;
        for (int64_t j = jmax; j >= jmin; --j) {
            double* row = c + j * width;
            const double* prev = c + (j - 1) * width;
            for (int64_t t = top; t >= v; --t) row[t] += prev[t - v];
        }
    }
    double count = 0.0;
    const double* last = c + q * width;
    for (int64_t t = 0; t <= top; ++t) count += last[t];
    return count;
}

// RandomITest's count by sums: the k-subsets of the pooled values whose sum
// is at most thr; -1 where the values or sizes do not allow it.
double count_subsets_by_sums(const double* pool, int64_t total, int64_t k, double thr) noexcept {
    work_buffer<int64_t> w(total);
    int e = 0;
    if (!w.ok() || !scaled_integers(pool, total, w.data(), &e)) return -1.0;
    const double scaled_thr = std::floor(std::ldexp(thr, e));
    if (!(std::fabs(scaled_thr) < 0x1p53)) return -1.0;
    int64_t lo = w[0], hi = w[0], sum = 0;
    for (int64_t i = 0; i < total; ++i) {
        lo = w[i] < lo ? w[i] : lo;
        hi = w[i] > hi ? w[i] : hi;
        sum += w[i];
    }
    // Shifted to lo = 0: every k-subset's sum drops by k·lo.  The smaller of
    // the subset and its complement is counted (fewer rows in the table).
    const double range = static_cast<double>(hi) - static_cast<double>(lo);
    const double n_d = static_cast<double>(total);
    if (range * n_d >= 0x1p62 || std::fabs(static_cast<double>(lo)) * n_d >= 0x1p62) return -1.0;
    const int64_t span = hi - lo;
    const int64_t L = static_cast<int64_t>(scaled_thr) - k * lo;  // bound for the shifted k-subset sums
    const int64_t shifted_total = sum - total * lo;
    if (k <= total - k) {
        for (int64_t i = 0; i < total; ++i) w[i] -= lo;
        return count_sized_subsets_by_sums(w.data(), total, k, L);
    }
    // Complement C of size q = total - k: sum_S <= L  <=>  sum_C >= shifted_total - L
    // <=>  sum_C (span - w) <= q·span - shifted_total + L.
    const int64_t q = total - k;
    for (int64_t i = 0; i < total; ++i) w[i] = span - (w[i] - lo);
    return count_sized_subsets_by_sums(w.data(), total, q, q * span - shifted_total + L);
}

// RandomTest's count by sums: the sign patterns with sum >= s = sum of d are
// the sets A of flipped signs with sum over A of d <= 0; -1 where the
// differences or sizes do not allow it.
double count_sign_patterns_by_sums(const double* d, int64_t n) noexcept {
    work_buffer<int64_t> w(n);
    int e = 0;
    if (!w.ok() || !scaled_integers(d, n, w.data(), &e)) return -1.0;
    int64_t neg = 0, pos = 0;
    for (int64_t i = 0; i < n; ++i) (w[i] < 0 ? neg : pos) += w[i];
    // Sums run from neg; a partial sum above -neg never returns to <= 0.
    const int64_t top = pos < -neg ? pos : -neg;
    const double width_d = static_cast<double>(top) - static_cast<double>(neg) + 1.0;
    if (width_d > kMostSumCells || width_d * static_cast<double>(n) > kMostSumUpdates) return -1.0;
    const int64_t width = top - neg + 1;
    work_buffer<double> table(width);
    if (!table.ok()) return -1.0;
    double* c = table.data() - neg;  // c[t] for t in [neg, top]
    c[0] = 1.0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t v = w[i];
        if (v > 0) {
            for (int64_t t = top; t >= neg + v; --t) c[t] += c[t - v];
        } else if (v < 0) {
            for (int64_t t = neg; t <= top + v; ++t) c[t] += c[t - v];
        } else {
            for (int64_t t = neg; t <= top; ++t) c[t] += c[t];
        }
    }
    double count = 0.0;
    for (int64_t t = neg; t <= 0; ++t) count += c[t];
    return count;
}

// Sign patterns of d[j..n-1] below a prefix sum: counts the patterns whose
// sum over all n positions, added in index order from 0.0, is >= s.
void count_sign_patterns(const double* d, int j, int n, double prefix, double s, double* count) noexcept {
    if (j == n) {
        if (prefix >= s) *count = *count + 1.0;
        return;
    }
    count_sign_patterns(d, j + 1, n, prefix + 1.0 * d[j], s, count);
    count_sign_patterns(d, j + 1, n, prefix + -1.0 * d[j], s, count);
}

}  // namespace

void TV_STD CombinationAdd(const double* x, tv_long n, tv_long k, double* sel, double thr, tv_long* idx, double* count,
                           tv_long depth) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, sel, thr, idx, count, depth);
    if (k <= 0 || depth < 0 || depth >= k || n <= 0) return;
    const int64_t first = depth == 0 ? 0 : static_cast<int64_t>(idx[depth - 1]) + 1;
    if (!subsets_in_domain(n, k, depth, first)) {
        *count = kNaN;
        return;
    }
    work_buffer<double> partial(k);
    count_subsets(x, n, k, sel, thr, idx, count, depth, partial.ok() ? partial.data() : nullptr);
}

tv_long TV_STD Combination(const double* x, tv_long n, tv_long k, double thr, double* count) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k, thr, count);
    if (k < 0 || k > n) {
        *count = 0.0;
        return StatusOk;
    }
    if (k == 0) {
        // The one empty subset, whose sum is 0.
        *count = thr >= 0.0 ? 1.0 : 0.0;
        return StatusOk;
    }
    if (!subsets_in_domain(n, k)) {
        *count = kNaN;
        return StatusDegenerate;
    }
    work_buffer<double> sel(k);
    work_buffer<tv_long> idx(k);
    work_buffer<double> partial(k);
    if (!sel.ok() || !idx.ok() || !partial.ok()) return StatusNoMemory;
    if (k == 1) {
        double found = 0.0;
        for (tv_long i = 0; i < n; ++i)
            if (x[i] <= thr) found += 1.0;
        *count = found;
        return StatusOk;
    }
    double c = 0.0;
    count_subsets(x, n, k, sel.data(), thr, idx.data(), &c, 0, partial.data());
    *count = c;
    return StatusOk;
}

double TV_STD RandomITest(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (m <= 0 || n <= 0) {
        *p = 0.5;
        return 0.0;
    }
    const double sx = VectorSum(x, m);
    const double sy = VectorSum(y, n);
    // The sample with the smaller sum is the reference, y when they are equal.
    const tv_long k = sx >= sy ? n : m;
    const double s = sx >= sy ? sy : sx;
    const int64_t total = static_cast<int64_t>(m) + n;
    work_buffer<double> pool(total);
    if (!pool.ok()) {
        *p = kNaN;
        return kNaN;
    }
    for (tv_long i = 0; i < m; ++i) pool[static_cast<std::size_t>(i)] = x[i];
    for (tv_long i = 0; i < n; ++i) pool[static_cast<std::size_t>(m) + static_cast<std::size_t>(i)] = y[i];
    double count = count_subsets_by_sums(pool.data(), total, k, s);
    if (count < 0.0) {
        if (!subsets_in_domain(total, k) ||
            Combination(pool.data(), static_cast<tv_long>(total), k, s, &count) != StatusOk) {
            *p = kNaN;
            return kNaN;
        }
    }
    const double lf_total = LogFactorial(static_cast<tv_long>(total));
    const double p0 = count / el::exp(lf_total - LogFactorial(m) - LogFactorial(n));
    const double mx = Mean(x, m);
    const double my = Mean(y, n);
    if (mx > my) *p = p0 > 1.0 - p0 ? p0 : 1.0 - p0;
    else if (mx < my) *p = p0 < 1.0 - p0 ? p0 : 1.0 - p0;
    else *p = 0.5;
    return count;
}

double TV_STD WilcoxonExact(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    if (m <= 0 || n <= 0) {
        *p = 0.5;
        return 0.0;
    }
    pooled_ranks pool(static_cast<long long>(m) + n);
    if (!pool.add(x, m) || !pool.add(y, n)) {
        *p = kNaN;
        return kNaN;
    }
    pool.score(rank_scores::mid_ranks);
    return RandomITest(pool.scores(), m, pool.scores() + m, n, p);
}

double TV_STD RandomTest(const double* x, tv_long n, const double* y, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, y, p);
    if (n <= 0) {
        *p = 0.5;
        return 0.0;
    }
    work_buffer<double> d(n);
    if (!d.ok()) {
        *p = kNaN;
        return kNaN;
    }
    double s = 0.0;
    for (tv_long j = 0; j < n; ++j) {
        d[static_cast<std::size_t>(j)] = y[j] - x[j];
        s += d[static_cast<std::size_t>(j)];
    }
    double count = count_sign_patterns_by_sums(d.data(), n);
    if (count < 0.0) {
        if (n > kMostSignedPairs) {
            *p = kNaN;
            return kNaN;
        }
        count = 0.0;
        count_sign_patterns(d.data(), 0, static_cast<int>(n), 0.0, s, &count);
    }
    // 2^n as a double, exact: TwoDegree(n) for n <= 30.
    double patterns = 1.0;
    for (tv_long j = 0; j < n; ++j) patterns += patterns;
    *p = s == 0.0 ? 0.5 : count / patterns;
    return count;
}

double TV_STD WilcoxonSignedExact(const double* x, tv_long n, const double* y, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, y, p);
    if (n <= 0) {
        *p = 0.5;
        return 0.0;
    }
    pooled_ranks pool(2 * static_cast<long long>(n));
    if (!pool.add(x, n) || !pool.add(y, n)) {
        *p = kNaN;
        return kNaN;
    }
    pool.score(rank_scores::mid_ranks);
    return RandomTest(pool.scores(), n, pool.scores() + n, p);
}

double TV_STD SignTest(const double* x, tv_long n, const double* y, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, y, p);
    tv_long above = 0, ties = 0;
    for (tv_long i = 0; i < n; ++i) {
        if (y[i] > x[i]) ++above;
        if (y[i] == x[i]) ++ties;
    }
    *p = BinomialDistribution(above, n - ties, 0.5);
    return static_cast<double>(above);
}

double TV_STD McNemarExact(double b, double c, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(b, c, p);
    const double t = b + c;
    const double statistic = (b - c) * (b - c) / t;
    if (!(b >= 0.0 && c >= 0.0 && t <= kMostDiscordantPairs)) {
        *p = kNaN;
        return statistic;
    }
    const double p0 = McNemarDistribution(b, c);
    if (t == 0.0) {
        *p = 0.5;
        return 0.0;
    }
    const log_factorial_table lf(static_cast<long long>(std::floor(t)));
    if (!lf.ok()) {
        *p = kNaN;
        return statistic;
    }
    // McNemarDistribution(k, t - k), its ln-factorials read from the table
    // and its exponential the library's own, as McNemarDistribution takes it.
    double sge = 0.0, sle = 0.0;
    for (double k = 0.0; k <= t; k += 1.0) {
        const double rest = t - k;
        const double both = k + rest;
        const double pk =
            tv::internal::exp(((both * (-0.6931471805599453) - lf.of_floor(k)) + lf.of_floor(both)) - lf.of_floor(rest));
        if (pk >= p0) sge += pk;
        if (pk <= p0) sle += pk;
    }
    *p = (sle <= sge ? sle : sge) / 2.0;
    return statistic;
}

double TV_STD WaldWolfowitzExact(const double* x, tv_long m, const double* y, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, p);
    const double runs = tv::internal::pooled_runs(x, m, y, n);
    if (std::isnan(runs)) {
        *p = kNaN;
        return kNaN;
    }
    *p = InverseSerialDistribution(m, n, static_cast<tv_long>(runs));
    return runs;
}
