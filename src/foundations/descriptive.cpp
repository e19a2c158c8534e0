// Descriptive statistics of one sample: the Sturges class count, the Gini mean
// difference, shares of the value 1.0, the Abbe ratio, central moments,
// skewness and kurtosis, the median with its distribution-free interval, the
// Hodges-Lehmann estimate with its interval, the medoid and median bounds,
// quartiles, and equal-width histograms with the Shimazaki-Shinomoto choice of
// the class count.
//
// Method.  Sums start at 0.0 and add their terms in index order; the pairwise
// sums of Gini and of the medoid keep their double loops, since the order of
// their additions fixes the rounding.  Medians, quartiles and intervals read
// order statistics of the library's ascending selection sort of a copy
// (sorted_copy below): when the arrangement is decided by the values alone
// (no NaN, and not both signs of zero) the order statistics are found by
// selection in linear time; otherwise the copy is sorted by the library's sort
// itself, which places NaN and signed zeros exactly as the selection sort does.
// The median interval's binomial sums use ln(k!) as running sums of ln(i),
// the same additions of the library's own logarithm in the same order as
// LogFactorial, so the interval is the same in every build.
//
// Our choices, where the sample is below a routine's minimum size or working
// storage cannot be obtained: every double result is NaN and no caller's array
// is read beyond n values (Sturgess, Proportion, Rate and the moments follow
// their formulas, which read nothing for n <= 0).  ShimazakiShinomoto returns
// 1 for n < 3 and writes nothing, and without working storage writes NaN costs
// and widths and returns 2; Pocket with k < 1 writes NaN to width only.
// PseudoMedian keeps its interval indices inside the Walsh averages (1 <= c,
// c <= M - 1; for n = 1 that is c = 0), and needs n(n+1)/2 within 32 bits.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/sorting.hpp"
#include "foundations/work_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

namespace el = tv::internal;  // exp and log with the same bits in every build

using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- order statistics of the ascending arrangement ----

// A working copy of n values and reads of its ascending arrangement, the one
// SortArrayUp0 gives.  Equal doubles have equal bits except -0.0 and +0.0, and
// a NaN never moves in the selection sort; so when there is no NaN and zeros
// of one sign only, the value at each sorted position is determined by the
// values alone and a selection (nth_element) finds it.  Otherwise the whole
// copy is sorted by the library's own sort.
class sorted_copy {
public:
    sorted_copy(const double* x, tv_long n) noexcept : s_(n), n_(n) {
        if (!s_.ok() || n <= 0) return;
        bool nan = false, pos_zero = false, neg_zero = false;
        for (tv_long i = 0; i < n; ++i) {
            const double v = x[i];
            s_[i] = v;
            nan |= v != v;
            if (v == 0.0) (std::signbit(v) ? neg_zero : pos_zero) = true;
        }
        if (nan || (pos_zero && neg_zero)) {
            tv::internal::sort_up(s_.data(), n, nullptr, nullptr);
            sorted_ = true;
        }
    }
    bool ok() const noexcept { return s_.ok() && n_ > 0; }
    // True when the arrangement's values follow from the values alone.
    bool by_values() const noexcept { return !sorted_; }

    // out[i] = the value at position pos[i] of the arrangement, for up to
    // four positions in any order.  The selections run in ascending position
    // order, each narrowing the range left for the next.
    void read(const tv_long* pos, double* out, int count) noexcept {
        int order[4] = {0, 1, 2, 3};
        for (int t = 1; t < count; ++t)
            for (int u = t; u > 0 && pos[order[u]] < pos[order[u - 1]]; --u)
                std::swap(order[u], order[u - 1]);
        tv_long from = 0;
        for (int t = 0; t < count; ++t) {
            const tv_long q = pos[order[t]];
            if (!sorted_ && q >= from) {
                if (q == from)  // the next position: the smallest of the rest
                    std::iter_swap(s_.data() + q, std::min_element(s_.data() + q, s_.data() + n_));
                else
                    std::nth_element(s_.data() + from, s_.data() + q, s_.data() + n_);
                from = q + 1;
            }
            out[order[t]] = s_[q];
        }
    }

    // The median rule on the m positions from `first` on: the middle value
    // for odd m, the mean of the two middle ones for even m.  `extra` further
    // positions are read alongside into extra_out.
    double median_of(tv_long first, tv_long m, const tv_long* extra = nullptr,
                     double* extra_out = nullptr, int extra_count = 0) noexcept {
        tv_long pos[4];
        double val[4];
        for (int t = 0; t < extra_count; ++t) pos[t] = extra[t];
        const bool odd = m % 2 == 1;
        pos[extra_count] = first + m / 2;
        if (!odd) pos[extra_count + 1] = first + m / 2 - 1;
        read(pos, val, extra_count + (odd ? 1 : 2));
        for (int t = 0; t < extra_count; ++t) extra_out[t] = val[t];
        if (odd) return val[extra_count];
        return (val[extra_count] + val[extra_count + 1]) / 2.0;
    }

private:
    work_buffer<double> s_;
    tv_long n_;
    bool sorted_ = false;
};

// Order statistics of the Walsh averages (x[j] + x[k])/2, k <= j, without
// forming them: the value at sorted position q is the least double t with
// more than q averages <= t, found by bisecting the ordered bit patterns of
// the doubles (at most 64 steps), each step counting the averages <= t in one
// two-pointer pass over the sorted sample (an average rounds monotonically in
// each of its values).  That value is the one at position q of any exact
// ascending sort of the averages when they hold no NaN and no -0.0, which
// the sample guarantees when it is finite with no -0.0 and every non-zero
// |value| >= 2^-1021 (no sum of two such values is close enough to 0 to
// round to -0.0 when halved).  ok() is false for other samples.
class walsh_selection {
public:
    walsh_selection(const double* x, tv_long n) noexcept : s_(n), n_(n) {
        if (!s_.ok() || n <= 0) return;
        for (tv_long i = 0; i < n; ++i) {
            const double v = x[i];
            if (!std::isfinite(v) || (v == 0.0 && std::signbit(v))) return;
            if (v != 0.0 && std::fabs(v) < 0x1p-1021) return;
            s_[i] = v;
        }
        std::sort(s_.data(), s_.data() + n);
        ok_ = true;
    }
    bool ok() const noexcept { return ok_; }

    double at(tv_long q) const noexcept {
        std::uint64_t lo = key(-std::numeric_limits<double>::infinity());
        std::uint64_t hi = key(std::numeric_limits<double>::infinity());
        const long long want = static_cast<long long>(q) + 1;
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (count_at_most(value(mid)) >= want)
                hi = mid;
            else
                lo = mid + 1;
        }
        const double t = value(lo);
        return t == 0.0 ? 0.0 : t;  // the averages hold +0.0 only
    }

private:
    // The doubles from -Inf to +Inf in order as unsigned integers.
    static std::uint64_t key(double v) noexcept {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return (u >> 63) != 0 ? ~u : u | (std::uint64_t{1} << 63);
    }
    static double value(std::uint64_t k) noexcept {
        const std::uint64_t u = (k >> 63) != 0 ? k & ~(std::uint64_t{1} << 63) : ~k;
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    // The number of pairs k <= j with (s[j] + s[k])/2 <= t.
    long long count_at_most(double t) const noexcept {
        long long count = 0;
        tv_long end = n_;  // for the current k: (s[j] + s[k])/2 <= t exactly for k <= j < end
        for (tv_long k = 0; k < n_; ++k) {
            while (end > k && !((s_[end - 1] + s_[k]) / 2.0 <= t)) --end;
            if (end <= k) break;
            count += end - k;
        }
        return count;
    }

    work_buffer<double> s_;
    tv_long n_;
    bool ok_ = false;
};

// Median(double*, long) of n values: the median rule on the ascending copy.
double median_of_values(const double* x, tv_long n) noexcept {
    if (n <= 0) return kNaN;
    sorted_copy s(x, n);
    if (!s.ok()) return kNaN;
    return s.median_of(0, n);
}

// ---- moments ----

// d^k by k multiplications starting from 1.0.  Once the running power is 0,
// infinite or NaN, or |d| = 1, each further factor can change only its sign
// (flipped by a negative d), so the remaining factors are applied as a sign.
double power_by_multiplication(double d, tv_long k) noexcept {
    double p = 1.0;
    for (tv_long t = 0; t < k; ++t) {
        p = p * d;
        if (p == 0.0 || std::isinf(p) || std::isnan(p) || std::fabs(d) == 1.0) {
            const tv_long rest = k - 1 - t;
            if (std::signbit(d) && (rest & 1) != 0) p = -p;
            return p;
        }
    }
    return p;
}

// Sum of z·z·z (power 3) or ((z·z)·z)·z (power 4) over z = (x[i] - mean)/s,
// s = sqrt(Cov(x, x, n)) with divisor n - 1.
double standardized_power_sum(const double* x, tv_long n, int power) noexcept {
    const double mean = Mean(x, n);
    const double sd = std::sqrt(Cov(x, x, n));
    double sum = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double z = (x[i] - mean) / sd;
        sum = sum + (power == 3 ? z * z * z : ((z * z) * z) * z);
    }
    return sum;
}

// ---- histograms ----

// Equal-width classes between the minimum and the maximum: k + 1 edges,
// e[i] = e[i-1] + w, counted by e[i] <= v < e[i+1] (the last class closed).
// When `sorted` (the non-NaN values ascending, m of them) is given and the
// edges hold no NaN, each count is a difference of two binary searches;
// otherwise every class scans the sample.  Both give the same counts: the
// edges are non-decreasing, so each value lies in at most one class.
void histogram(const double* x, tv_long n, const double* sorted, tv_long m, double* edges,
               double* counts, double* mids, double* width, tv_long k) noexcept {
    edges[0] = Minimum(x, n);
    edges[k] = Maximum(x, n);
    const double w = (edges[k] - edges[0]) / static_cast<double>(k);
    *width = w;
    for (tv_long i = 1; i <= k - 1; ++i) edges[i] = edges[i - 1] + w;

    const bool searchable = sorted != nullptr && std::isfinite(edges[0]) &&
                            std::isfinite(edges[k]) && !std::isnan(w);
    for (tv_long i = 0; i < k; ++i) {
        const double lo = edges[i], hi = edges[i + 1];
        const bool last = i == k - 1;
        double c = 0.0;
        if (searchable) {
            const double* first = std::lower_bound(sorted, sorted + m, lo);
            const double* end = last ? std::upper_bound(sorted, sorted + m, hi)
                                     : std::lower_bound(sorted, sorted + m, hi);
            if (end > first) c = static_cast<double>(end - first);
        } else {
            for (tv_long j = 0; j < n; ++j) {
                const double v = x[j];
                if (lo <= v && (last ? v <= hi : v < hi)) c = c + 1.0;
            }
        }
        counts[i] = c;
        mids[i] = w / 2.0 + edges[i];
    }
}

// The non-NaN values of x in ascending order, for histogram(); m receives
// their number.  Signed zeros compare equal to every edge alike, so their
// order does not matter here.
bool ascending_numbers(const double* x, tv_long n, double* out, tv_long* m) noexcept {
    tv_long count = 0;
    for (tv_long i = 0; i < n; ++i)
        if (x[i] == x[i]) out[count++] = x[i];
    std::sort(out, out + count);
    *m = count;
    return true;
}

void write_nan(double* a, double* b, double* c) noexcept {
    *a = kNaN;
    *b = kNaN;
    if (c != nullptr) *c = kNaN;
}

}  // namespace

tv_long TV_STD Sturgess(tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n);
    if (n <= 1) return 1;
    const double b = 1.0 + 1.44 * el::log(static_cast<double>(n));
    tv_long c = static_cast<tv_long>(b);
    if (b - static_cast<double>(c) >= 0.5) c = c + 1;
    return c < 1 ? 1 : c;
}

double TV_STD Gini(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i)
        for (tv_long j = 0; j < n; ++j) s = s + std::fabs(x[i] - x[j]);
    return s / static_cast<double>(n) / (static_cast<double>(n) - 1.0);
}

double TV_STD Proportion(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    double count = 0.0;
    for (tv_long i = 0; i < n; ++i)
        if (x[i] == 1.0) count = count + 1.0;
    return count;
}

double TV_STD Rate(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return Proportion(x, n) / static_cast<double>(n);
}

double TV_STD Abbe(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    const double mean = Mean(x, n);
    double q = 0.0;
    for (tv_long i = 0; i + 1 < n; ++i) {
        const double d = x[i + 1] - x[i];
        q = q + d * d;
    }
    double dev = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        dev = dev + d * d;
    }
    return q / dev;
}

double TV_STD Moment(const double* x, tv_long n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    const double mean = Mean(x, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s = s + power_by_multiplication(x[i] - mean, k);
    return s / static_cast<double>(n);
}

double TV_STD Aberration(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    const double mean = Mean(x, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s = s + std::fabs(x[i] - mean);
    return s / static_cast<double>(n);
}

double TV_STD Skewness(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    const double s3 = standardized_power_sum(x, n, 3);
    const double dn = static_cast<double>(n);
    return ((dn * s3) / (static_cast<double>(n) - 1.0)) / (static_cast<double>(n) - 2.0);
}

double TV_STD Kurtosis(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    const double s4 = standardized_power_sum(x, n, 4);
    const double dn = static_cast<double>(n);
    // n + 1, n - 1, ... in double: the same values, without 32-bit overflow.
    const double n1 = dn + 1.0, m1 = dn - 1.0, m2 = dn - 2.0, m3 = dn - 3.0;
    return ((n1 * ((dn * s4) / m1)) / m2) / m3 - ((m1 * ((3.0 * m1) / m2)) / m3);
}

void TV_STD Median(const double* x, tv_long n, double conf, double* med, double* lo,
                   double* hi) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, conf, med, lo, hi);
    if (n <= 0) return write_nan(med, lo, hi);
    sorted_copy s(x, n);
    // ln(k!) for k = 0..n as running sums of ln(i), as LogFactorial adds them.
    work_buffer<double> lf(static_cast<long long>(n) + 1);
    if (!s.ok() || !lf.ok()) return write_nan(med, lo, hi);
    lf[0] = 0.0;
    for (tv_long i = 1; i <= n; ++i) lf[i] = lf[i - 1] + el::log(static_cast<double>(i));

    // r: the first k whose binomial tail sum (n choose 0..k)/2^n exceeds (1 - conf)/2.
    const double tail = (1.0 - conf) / 2.0;
    const double half_power = 0.693147180559945 * static_cast<double>(n);
    tv_long r = 1;
    double P = 0.0;
    for (tv_long k = 0; k <= n / 2; ++k) {
        P = P + el::exp(((lf[n] - lf[k]) - lf[n - k]) - half_power);
        if (P > tail) {
            r = k;
            break;
        }
    }
    if (r < 1) r = 1;
    const tv_long ends[2] = {r - 1, n - r};
    double bounds[2];
    *med = s.median_of(0, n, ends, bounds, 2);
    *lo = bounds[0];
    *hi = bounds[1];
}

double Median(double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return median_of_values(x, n);
}

void TV_STD PseudoMedian(const double* x, tv_long n, double conf, double* med, double* lo,
                         double* hi) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, conf, med, lo, hi);
    // M = n(n+1)/2 Walsh averages; the product must stay within 32 bits.
    if (n <= 0 || n > 46340) return write_nan(med, lo, hi);
    const tv_long M = n * (n + 1) / 2;

    const double z = InverseNormalDistribution((1.0 + conf) / 2.0);
    const double dn = static_cast<double>(n);
    const double cd =
        std::floor(static_cast<double>(n + 1) * (dn * 0.25)) -
        std::floor(std::sqrt(static_cast<double>(2 * n + 1) * ((dn * 0.041666666667) * static_cast<double>(n + 1))) * z);
    if (std::isnan(cd)) return write_nan(med, lo, hi);
    // Truncate toward zero, at least 1, and keep both W[c] and W[M-1-c] inside W.
    tv_long c;
    if (cd >= static_cast<double>(M - 1)) {
        c = M - 1;
    } else {
        c = cd < 1.0 ? 1 : static_cast<tv_long>(cd);
        if (c > M - 1) c = M - 1;
    }
    const tv_long ends[2] = {c, M - 1 - c};
    double bounds[2];

    walsh_selection fast(x, n);
    if (fast.ok()) {
        *lo = fast.at(ends[0]);
        *hi = fast.at(ends[1]);
        *med = M % 2 == 1 ? fast.at(M / 2) : (fast.at(M / 2) + fast.at(M / 2 - 1)) / 2.0;
        return;
    }
    work_buffer<double> walsh(M);
    if (!walsh.ok()) return write_nan(med, lo, hi);
    tv_long at = 0;
    for (tv_long j = 0; j < n; ++j)
        for (tv_long k = 0; k <= j; ++k) walsh[at++] = (x[j] + x[k]) / 2.0;
    sorted_copy s(walsh.data(), M);
    if (!s.ok()) return write_nan(med, lo, hi);
    *med = s.median_of(0, M, ends, bounds, 2);
    *lo = bounds[0];
    *hi = bounds[1];
}

void TV_STD MedianVar(const double* x, tv_long n, double* medoid, double* lower,
                      double* upper) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, medoid, lower, upper);
    if (n <= 0) return write_nan(medoid, lower, upper);
    // The medoid: the first value whose sum of absolute differences is least.
    double best = x[0];
    double D = 0.0;
    for (tv_long j = 0; j < n; ++j) D = D + std::fabs(x[j] - x[0]);
    for (tv_long i = 1; i < n; ++i) {
        double Di = 0.0;
        for (tv_long j = 0; j < n; ++j) Di = Di + std::fabs(x[j] - x[i]);
        if (D > Di) {
            D = Di;
            best = x[i];
        }
    }
    sorted_copy s(x, n);
    if (!s.ok()) return write_nan(medoid, lower, upper);
    *medoid = best;
    const tv_long pos[2] = {n % 2 == 1 ? n / 2 : n / 2 - 1, n / 2};
    double v[2];
    s.read(pos, v, 2);
    *lower = v[0];
    *upper = v[1];
}

void TV_STD Inter(const double* x, tv_long n, double* q1, double* q3) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, q1, q3);
    const tv_long h = n / 2;
    *q1 = kNaN;
    *q3 = kNaN;
    if (h <= 0) return;
    sorted_copy s(x, n);
    if (!s.ok()) return;
    *q1 = s.median_of(0, h);
    *q3 = s.median_of(n - h, h);
}

double TV_STD InterRange(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    double q1, q3;
    Inter(x, n, &q1, &q3);
    return q3 - q1;
}

double TV_STD QuartileLow(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    // The median of the lowest n/2 values: re-sorting a sorted prefix moves
    // nothing, so it is read from the one ascending copy.
    const tv_long h = n / 2;
    if (h <= 0) return kNaN;
    sorted_copy s(x, n);
    if (!s.ok()) return kNaN;
    return s.median_of(0, h);
}

double TV_STD QuartileUpp(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    // The median of the first n/2 values of a descending copy.  When values
    // alone decide the arrangements these are the top n/2 of the ascending
    // one; otherwise the descending sort is made and its prefix re-sorted.
    const tv_long h = n / 2;
    if (h <= 0) return kNaN;
    sorted_copy s(x, n);
    if (!s.ok()) return kNaN;
    if (s.by_values()) return s.median_of(n - h, h);
    work_buffer<double> d(n);
    if (!d.ok()) return kNaN;
    for (tv_long i = 0; i < n; ++i) d[i] = x[i];
    tv::internal::sort_down(d.data(), n, nullptr, nullptr);
    return median_of_values(d.data(), h);
}

void TV_STD Pocket(const double* x, tv_long n, double* counts, double* mids, double* width,
                   tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, counts, mids, width, k);
    if (k < 1) {
        *width = kNaN;
        return;
    }
    work_buffer<double> edges(static_cast<long long>(k) + 1);
    if (n <= 0 || !edges.ok()) {
        *width = kNaN;
        for (tv_long i = 0; i < k; ++i) {
            counts[i] = n <= 0 ? 0.0 : kNaN;
            mids[i] = kNaN;
        }
        return;
    }
    // The sorted numbers make each count two binary searches; without them
    // every class scans the sample.
    work_buffer<double> sorted(n);
    tv_long m = 0;
    const bool have_sorted = sorted.ok() && ascending_numbers(x, n, sorted.data(), &m);
    histogram(x, n, have_sorted ? sorted.data() : nullptr, m, edges.data(), counts, mids, width, k);
}

tv_long TV_STD ShimazakiShinomoto(const double* x, tv_long n, double* cost, double* width) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, cost, width);
    if (n < 3) return 1;
    work_buffer<double> counts(n), mids(n), edges(n), sorted(n);
    if (!counts.ok() || !mids.ok() || !edges.ok()) {
        for (tv_long i = 0; i < n - 2; ++i) cost[i] = width[i] = kNaN;
        return 2;
    }
    tv_long m = 0;
    const bool have_sorted = sorted.ok() && ascending_numbers(x, n, sorted.data(), &m);
    for (tv_long k = 2; k <= n - 1; ++k) {
        double w;
        histogram(x, n, have_sorted ? sorted.data() : nullptr, m, edges.data(), counts.data(),
                  mids.data(), &w, k);
        const double dk = static_cast<double>(k);
        double S = 0.0;
        for (tv_long j = 0; j < k; ++j) S = S + counts[j];
        double T = 0.0;
        for (tv_long j = 0; j < k; ++j) {
            const double d = counts[j] - S / dk;
            T = T + d * d;
        }
        const double delta = mids[1] - mids[0];
        width[k - 2] = delta;
        cost[k - 2] = ((S / dk) * 2.0 - T / dk) / delta / delta;
    }
    return 2 + MinimumOf(cost, n - 2);
}
