// Goodness of fit for data grouped into classes:
//
//   ChiSquareFisherTest  a frequency table f over class midpoints m against
//                        the normal law with the grouped mean and standard
//                        deviation: writes the expected frequencies e and
//                        p = ChiSquareDistribution(k - 3, statistic), the
//                        upper tail, and returns the statistic
//   ClassesOptimal       the smallest number k of equal-width classes (Pocket)
//                        whose grouped sample, every value moved to its class
//                        midpoint, the two-sample Kuiper test cannot tell
//                        apart from the raw sample
//
// Class i has the width m[1] - m[0] (first), m[k-1] - m[k-2] (last) or
// (m[i+1] - m[i-1])/2; e[i] = width N 0.398942280401 / sd / exp(z z/2) left
// to right, and the statistic adds (f - e)(f/e - 1) in class order.
//
// ClassesOptimal accepts k when the upper tail 1 - p of the Kuiper probability
// p exceeds 0.05 (strictly).  KuiperExactTest writes the distribution function
// at sqrt(n/2) V, which is near 1 where the grouped sample differs most from
// the raw one; accepting where p itself exceeds 0.05 would stop at k = 2 for
// almost any sample.  Where the two samples are so close that the truncated
// Kuiper series passes 1 (sqrt(n/2) V below about 0.084, the upper tail 1 - p
// then negative) the grouping is just as indistinguishable, and k is accepted
// too.
//
// The Kuiper passes step through tied values one at a time, so two identical
// samples without spread show a gap near 2 and would never pass: a constant
// sample, which every grouping leaves as it is, gets 2 classes without a test.
//
// Our guards and choices:
//   - ChiSquareFisherTest with k < 4 (no degree of freedom left), midpoints
//     that do not strictly ascend (a width that is not positive, or NaN), or
//     a total N that is not positive: NaN statistic, p = NaN, e unwritten;
//   - zero spread: A - B B/N not above 0 (exactly 0, or slightly negative
//     where rounding leaves it so for all frequency in one class): 0, e and p
//     unwritten;
//   - ClassesOptimal with n <= 2 returns n without reading x; a constant
//     sample returns 2; a sample holding a NaN or an infinite value, which no
//     equal-width classes can group, returns n without testing, and so does a
//     call whose working storage cannot be obtained.  The grouped sample never
//     takes more than n values.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/special_functions.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Width of class i of k (k >= 2) from the midpoints.
double class_width(const double* m, tv_long i, tv_long k) noexcept {
    if (i == 0) return m[1] - m[0];
    if (i == k - 1) return m[k - 1] - m[k - 2];
    return (m[i + 1] - m[i - 1]) / 2;
}

bool strictly_ascending(const double* m, tv_long k) noexcept {
    for (tv_long i = 1; i < k; ++i)
        if (!(m[i] > m[i - 1])) return false;
    return true;
}

bool all_finite(const double* x, tv_long n) noexcept {
    for (tv_long i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

bool constant(const double* x, tv_long n) noexcept {
    for (tv_long i = 1; i < n; ++i)
        if (x[i] != x[0]) return false;
    return true;
}

// Whether the Kuiper probability p lets the grouping pass: its upper tail
// above 0.05, or the truncated series above 1 (samples closer than the series
// resolves).
// KuiperExactTest writes that series kept in [0, 1], so the overshoot is read
// from the series itself at the test's argument sqrt(n n/(n + n)) V.
bool indistinguishable(double p, double V, tv_long n) noexcept {
    const double nd = n;
    return 1 - p > 0.05 || tv::internal::kuiper_series(std::sqrt(nd * (nd / (nd + nd))) * V) > 1;
}

}  // namespace

double TV_STD ChiSquareFisherTest(const double* f, double* e, const double* m, tv_long k, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(f, e, m, k, p);
    if (k < 4 || !strictly_ascending(m, k)) {
        *p = kNaN;
        return kNaN;
    }
    double N = 0.0;
    for (tv_long i = 0; i < k; ++i) N += f[i];
    if (!(N > 0)) {
        *p = kNaN;
        return kNaN;
    }
    double A = 0.0, B = 0.0;
    for (tv_long i = 0; i < k; ++i) {
        A += m[i] * (f[i] * m[i]);
        B += f[i] * m[i];
    }
    const double spread = (A - B * B / N) / N;
    if (spread <= 0) return 0.0;
    const double sd = std::sqrt(spread);
    const double mean = B / N;
    double statistic = 0.0;
    for (tv_long i = 0; i < k; ++i) {
        const double z = (m[i] - mean) / sd;
        e[i] = class_width(m, i, k) * N * 0.398942280401 / sd / tv::internal::exp(z * z / 2);
        statistic += (f[i] - e[i]) * (f[i] / e[i] - 1);
    }
    *p = ChiSquareDistribution(static_cast<double>(k - 3), statistic);
    return statistic;
}

tv_long TV_STD ClassesOptimal(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    if (n <= 2) return n;
    if (!all_finite(x, n)) return n;
    if (constant(x, n)) return 2;
    work_buffer<double> counts(n), mids(n), grouped(n);
    if (!counts.ok() || !mids.ok() || !grouped.ok()) return n;
    const std::size_t size = static_cast<std::size_t>(n);
    for (tv_long k = 2; k < n; ++k) {
        double width = 0.0;
        Pocket(x, n, counts.data(), mids.data(), &width, k);
        std::size_t filled = 0;
        for (tv_long c = 0; c < k; ++c) {
            const double count = counts[static_cast<std::size_t>(c)];
            for (double l = 0; l < count && filled < size; l = l + 1) grouped[filled++] = mids[static_cast<std::size_t>(c)];
        }
        double p = 0.0;
        const double V = KuiperExactTest(x, n, grouped.data(), n, &p);
        if (indistinguishable(p, V, n)) return k;
    }
    return n;
}
