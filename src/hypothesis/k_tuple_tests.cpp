// k-tuple rank tests: Bhapkar's V, Deshpande's L and the combined
// Bhapkar-Deshpande statistic compare k groups through the k-tuples that take
// one value from each group, counting per group how often it supplies the
// smallest (and the largest) value of a tuple.  Generate lists the tuples
// with the last group varying fastest.
//
// The tests walk the tuples in Generate's order with one tuple of working
// storage instead of materialising all k*M of them: every count is a whole
// number far below 2^53, so adding 1.0 per tuple gives the same bits as
// counting over the stored tuple array, and memory stays O(k).
//
// Guards (our choice): k < 1, a negative group size, or a tuple count M or
// k*M beyond the 32-bit range gives NaN without enumerating anything.
//
// Accuracy: + - * / and the library's exp and LogFactorial only; all three
// builds give the same bits.
#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/work_buffer.hpp"
#include "tavrel.h"

#include <cstdint>
#include <limits>

namespace tv::internal {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Per-group extreme counts over all tuples, and the tuple count M.
struct extreme_counts {
    work_buffer<double> min, max;
    tv_long m = 0;
    bool ok = false;
    explicit extreme_counts(tv_long k) noexcept : min(k), max(k) {}
};

// Enumerates the tuples in Generate's order (group 0's position slowest) and
// counts, for each position j, whether its value v has no w in the tuple with
// v > w (a minimum) or v < w (a maximum); tied extremes count for every group
// holding them.  Fails for the sizes the guards above name.
void count_extremes(const double* x, const tv_long* n, tv_long k, bool want_max, extreme_counts& c) noexcept {
    if (k < 1 || x == nullptr || n == nullptr || !c.min.ok() || !c.max.ok()) return;
    long long m = 1;
    for (tv_long j = 0; j < k; ++j) {
        if (n[j] < 0) return;
        m *= n[j];
        if (m > INT32_MAX) return;
    }
    if (m * k > INT32_MAX) return;
    c.m = static_cast<tv_long>(m);
    c.ok = true;
    if (m == 0) return;
    work_buffer<tv_long> start(k), idx(k);
    work_buffer<double> cur(k);
    if (!start.ok() || !idx.ok() || !cur.ok()) {
        c.ok = false;
        return;
    }
    for (tv_long j = 1; j < k; ++j) start[j] = start[j - 1] + n[j - 1];
    for (tv_long j = 0; j < k; ++j) cur[j] = x[start[j]];
    for (long long t = 0; t < m; ++t) {
        for (tv_long j = 0; j < k; ++j) {
            const double v = cur[j];
            bool is_min = true, is_max = true;
            for (tv_long i = 0; i < k; ++i) {
                if (v > cur[i]) is_min = false;
                if (v < cur[i]) is_max = false;
            }
            if (is_min) c.min[j] += 1.0;
            if (want_max && is_max) c.max[j] += 1.0;
        }
        // Next tuple: the last group's position advances fastest.
        for (tv_long j = k - 1; j >= 0; --j) {
            if (++idx[j] < n[j]) {
                cur[j] = x[start[j] + idx[j]];
                break;
            }
            idx[j] = 0;
            cur[j] = x[start[j]];
        }
    }
}

// s1 = sum n_j u_j/M and s2 = sum n_j u_j^2/M in group order, returned as
// (s2 - s1 s1) M.
double spread(const tv_long* n, const double* u, tv_long k, double md) noexcept {
    double s1 = 0.0, s2 = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double nj = static_cast<double>(n[j]);
        s1 += nj * u[j] / md;
        s2 += nj * (u[j] * u[j]) / md;
    }
    return (s2 - s1 * s1) * md;
}

// Which proportions u_j a test takes from the extreme counts.
enum class proportion { smallest, extremes, balance };

// (s2 - s1 s1) M for the test's proportions: min_j/M - 1/k (Bhapkar),
// (min_j + max_j)/M (Deshpande) or (max_j - min_j)/M (the combined test);
// NaN for the refused sizes.
double proportion_spread(const double* x, const tv_long* n, tv_long k, proportion kind) noexcept {
    extreme_counts c(k);
    count_extremes(x, n, k, kind != proportion::smallest, c);
    if (!c.ok) return kNaN;
    const double md = static_cast<double>(c.m);
    work_buffer<double> u(k);
    if (!u.ok()) return kNaN;
    for (tv_long j = 0; j < k; ++j) {
        if (kind == proportion::smallest) u[j] = c.min[j] / md - 1.0 / k;
        else if (kind == proportion::extremes) u[j] = (c.min[j] + c.max[j]) / md;
        else u[j] = (c.max[j] - c.min[j]) / md;
    }
    return spread(n, u.data(), k, md);
}

// The binomial coefficient C(2k - 2, k - 1) through log-factorials.
double central_binomial(tv_long k) noexcept {
    const tv_long k1 = sub32(k, 1);
    return tv::internal::exp(LogFactorial(static_cast<tv_long>(sub32(mul32(2, k), 2))) - LogFactorial(k1) -
                             LogFactorial(k1));
}

// (k - 1)((2k - 1) spread/2 (k - 1)), the common numerator of L and the
// combined statistic, left to right.
double scaled_spread(tv_long k, double s) noexcept {
    const double k1 = static_cast<double>(sub32(k, 1));
    const double k2 = static_cast<double>(sub32(mul32(2, k), 1));
    return k1 * (k2 * s / 2 * k1);
}

}  // namespace
}  // namespace tv::internal

void TV_STD Generate(tv_long* idx, tv_long k, const tv_long* n, double* cur, const double* x, const tv_long* start,
                     tv_long level, double* out, tv_long* pos) noexcept {
    const tv::internal::fp_environment_guard fp_environment(idx, k, n, cur, x, start, level, out, pos);
    // The recursion of one call per level, unrolled into a loop over the
    // current level so that a large k cannot exhaust the stack; idx, cur and
    // the write index end exactly as the recursive form leaves them.
    if (level < 0 || level >= k) return;
    tv_long d = level;
    idx[d] = 0;
    for (;;) {
        if (idx[d] < n[d]) {
            cur[d] = x[static_cast<long long>(start[d]) + idx[d]];
            if (d + 1 < k) {
                ++d;
                idx[d] = 0;
                continue;
            }
            for (tv_long j = 0; j < k; ++j) out[static_cast<long long>(*pos) + j] = cur[j];
            *pos = tv::internal::add32(*pos, k);
            ++idx[d];
            continue;
        }
        if (d == level) return;
        --d;
        ++idx[d];
    }
}

double TV_STD Bhapkar(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    using namespace tv::internal;
    const double s = proportion_spread(x, n, k, proportion::smallest);
    return static_cast<double>(sub32(mul32(2, k), 1)) * s;
}

double TV_STD Deshpande(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    using namespace tv::internal;
    const double a = scaled_spread(k, proportion_spread(x, n, k, proportion::extremes));
    const double e = central_binomial(k);
    const tv_long kk = mul32(k, k);
    const double d = static_cast<double>(kk) + static_cast<double>(add32(add32(kk, mul32(4, k)), 2)) * e;
    return a / d * e;
}

double TV_STD BhapkarDeshpande(const double* x, const tv_long* n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    using namespace tv::internal;
    const double a = scaled_spread(k, proportion_spread(x, n, k, proportion::balance));
    const double e = central_binomial(k);
    return a / (e - 1) * e / k / k;
}
