// Survival analysis of censored samples (times t, event indicators delta).
//
// CoxHazard fits the proportional-hazards regression by Newton passes with
// Breslow's shared risk sets for tied times (cox_regression.hpp).  CoxTest
// scores two pooled samples with Savage's exponential scores; GehanTest is the
// generalized Wilcoxon test of Gehan, with Mantel's permutation variance.
// Survive gives the Kaplan-Meier curve with Greenwood standard errors and
// normal limits clipped to [0, 1]; Hazard the cumulative hazard (the
// Nelson-Aalen sum, capped at 1) with the same errors and limits.
//
// The counts these routines need (risk-set sizes, event counts, Gehan's pair
// scores) are integers, so they are found from sorted copies by binary search
// instead of by the quadratic scans they are defined by: the integers, and so
// every double formed from them, are the same (the tests keep the scans and
// compare bit for bit).  A NaN time compares false with everything, so it
// scores nothing and is at risk nowhere.
//
// Our guards: negative sample sizes, or sizes whose sum leaves 32 bits, give
// CoxTest and GehanTest a NaN statistic with p unwritten, as does working
// storage they cannot obtain; Survive and Hazard with n < 1 write m = 0 and
// nothing else, and count by the literal scans when their sorted copies
// cannot be obtained.  A variance of zero or NaN gives p = NormalDistribution
// of the resulting +-inf or NaN.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "models/cox_regression.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool is_nan(double x) { return !(x == x); }

// Number of entries of the ascending, NaN-free a[0..n-1] below x, and at or
// below x.
long long count_below(const double* a, long long n, double x) {
    long long lo = 0, hi = n;
    while (lo < hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (a[mid] < x) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

long long count_at_most(const double* a, long long n, double x) {
    long long lo = 0, hi = n;
    while (lo < hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (a[mid] <= x) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// The non-NaN times of one class of observations, sorted ascending.
class sorted_times {
public:
    explicit sorted_times(long long capacity) noexcept : v_(capacity) {}
    bool ok() const noexcept { return v_.ok(); }
    void add(double x) noexcept {
        if (!is_nan(x)) v_[static_cast<std::size_t>(n_++)] = x;
    }
    void sort() noexcept {
        if (n_ > 1) SortArrayUp0(v_.data(), static_cast<tv_long>(n_));
    }
    long long below(double x) const noexcept { return count_below(v_.data(), n_, x); }
    long long at_most(double x) const noexcept { return count_at_most(v_.data(), n_, x); }
    long long above(double x) const noexcept { return n_ - count_at_most(v_.data(), n_, x); }
    long long at_least(double x) const noexcept { return n_ - count_below(v_.data(), n_, x); }

private:
    work_buffer<double> v_;
    long long n_ = 0;
};

// Gehan's pair score of an observation at time x against the events and the
// censored observations of a sample: +1 for each event it outlives (an event
// beating an earlier event, a censored time at or after the event), -1 for
// each observation that outlives it (an event beaten by a later event or by a
// censored time at or after it).  Ties of two events score 0.
enum class gehan_kind { event, censored, neither };

long long gehan_score(double x, gehan_kind kind, const sorted_times& events, const sorted_times& censored) {
    if (is_nan(x)) return 0;
    switch (kind) {
        case gehan_kind::event: return events.below(x) - events.above(x) - censored.at_least(x);
        case gehan_kind::censored: return events.at_most(x);
        case gehan_kind::neither: break;
    }
    return 0;
}

// The statistic's reading of delta: exactly 1.0 or exactly 0.0.
gehan_kind exact_kind(double delta) {
    if (delta == 1.0) return gehan_kind::event;
    if (delta == 0.0) return gehan_kind::censored;
    return gehan_kind::neither;
}

// The variance's reading: delta truncated toward zero, 1 an event, 0 censored
// (compared on the double, so a NaN or huge delta is neither, not a bad
// conversion).
gehan_kind truncated_kind(double delta) {
    if (delta >= 1.0 && delta < 2.0) return gehan_kind::event;
    if (delta > -1.0 && delta < 1.0) return gehan_kind::censored;
    return gehan_kind::neither;
}

bool valid_sizes(tv_long n1, tv_long n2) {
    return n1 >= 0 && n2 >= 0 && static_cast<long long>(n1) + n2 <= 0x7fffffffLL;
}

// The runs of equal neighbouring times with their risk-set sizes r (all
// observations with t >= u) and event counts d (t == u and delta == 1.0),
// handed to visit(j, u, r, d) in order; returns the number of runs.
template <class Visit>
tv_long for_each_run(const double* t, const double* delta, tv_long n, Visit&& visit) {
    bool ascending = !is_nan(t[0]);
    for (tv_long i = 1; i < n && ascending; ++i) ascending = t[i] >= t[i - 1];
    sorted_times all(ascending ? 0 : n), events(ascending ? 0 : n);
    const bool sorted = !ascending && all.ok() && events.ok();
    if (sorted) {
        for (tv_long i = 0; i < n; ++i) {
            all.add(t[i]);
            if (delta[i] == 1.0) events.add(t[i]);
        }
        all.sort();
        events.sort();
    }
    tv_long runs = 0;
    for (tv_long i = 0; i < n;) {
        tv_long end = i + 1;
        while (end < n && t[end] == t[end - 1]) ++end;
        const double u = t[i];
        long long r = 0, d = 0;
        if (ascending) {
            // Every earlier time is below u and every later one above it.
            r = n - i;
            for (tv_long k = i; k < end; ++k) d += delta[k] == 1.0;
        } else if (is_nan(u)) {
            // At risk nowhere, not even at itself.
        } else if (sorted) {
            r = all.at_least(u);
            d = events.at_most(u) - events.below(u);
        } else {
            for (tv_long k = 0; k < n; ++k) {
                r += t[k] >= u;
                d += t[k] == u && delta[k] == 1.0;
            }
        }
        visit(runs, u, static_cast<double>(r), static_cast<double>(d));
        ++runs;
        i = end;
    }
    return runs;
}

// The clipped normal limits around an estimate.
void limits(double est, double se, double z, double* lo, double* hi) {
    double l = est - z * se;
    if (l < 0) l = 0;
    double h = est + z * se;
    if (h > 1) h = 1;
    *lo = l;
    *hi = h;
}

}  // namespace

tv_long TV_STD CoxHazard(const double* t, const double* delta, const double* X, double* beta, double* info, tv_long n,
                         tv_long p, tv_long* iter) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, X, beta, info, n, p, iter);
    return tv::internal::cox_newton(t, delta, X, beta, info, n, p, iter, tv::internal::kCoxMaxPasses);
}

double TV_STD CoxTest(const double* t1, const double* delta1, tv_long n1, const double* t2, const double* delta2,
                      tv_long n2, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t1, delta1, n1, t2, delta2, n2, p);
    if (!valid_sizes(n1, n2)) return kNaN;
    const tv_long N = n1 + n2;
    double d1 = 0.0, d2 = 0.0;
    for (tv_long i = 0; i < n1; ++i) d1 += delta1[i] == 1.0;
    for (tv_long i = 0; i < n2; ++i) d2 += delta2[i] == 1.0;
    // The larger sample is scored, the first one on equal sizes.
    const bool second = n1 < n2;
    const double* tL = second ? t2 : t1;
    const double* deltaL = second ? delta2 : delta1;
    const tv_long nL = second ? n2 : n1;
    const double dL = second ? d2 : d1;
    tv::internal::pooled_ranks pool(N);
    if (!pool.ok() || !pool.add(tL, nL) || !pool.add(second ? t1 : t2, second ? n1 : n2)) return kNaN;
    pool.score(tv::internal::rank_scores::savage);
    double S = 0.0;
    for (tv_long i = 0; i < nL; ++i) S += pool[i] * deltaL[i];
    double HN = 0.0;
    for (tv_long i = 1; i <= N; ++i) HN += 1.0 / i;
    const double V = d1 * d2 / (d1 + d2 - 1) * (1 - HN / N);
    *p = NormalDistribution((S - dL) / std::sqrt(V));
    return S;
}

double TV_STD GehanTest(const double* t1, const double* delta1, tv_long n1, const double* t2, const double* delta2,
                        tv_long n2, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t1, delta1, n1, t2, delta2, n2, p);
    if (!valid_sizes(n1, n2)) return kNaN;
    const tv_long N = n1 + n2;
    // W: sample 1 against sample 2, delta read exactly.
    sorted_times ev2(n2), ce2(n2);
    // Variance: the pool against itself, delta truncated.
    sorted_times ev(N), ce(N);
    if (!ev2.ok() || !ce2.ok() || !ev.ok() || !ce.ok()) return kNaN;
    for (tv_long j = 0; j < n2; ++j) {
        const gehan_kind kind = exact_kind(delta2[j]);
        if (kind == gehan_kind::event) ev2.add(t2[j]);
        else if (kind == gehan_kind::censored) ce2.add(t2[j]);
    }
    auto pool_add = [&](double x, double dl) {
        const gehan_kind kind = truncated_kind(dl);
        if (kind == gehan_kind::event) ev.add(x);
        else if (kind == gehan_kind::censored) ce.add(x);
    };
    for (tv_long i = 0; i < n1; ++i) pool_add(t1[i], delta1[i]);
    for (tv_long j = 0; j < n2; ++j) pool_add(t2[j], delta2[j]);
    ev2.sort();
    ce2.sort();
    ev.sort();
    ce.sort();
    long long w = 0;
    for (tv_long i = 0; i < n1; ++i) w += gehan_score(t1[i], exact_kind(delta1[i]), ev2, ce2);
    double sum_b2 = 0.0;
    for (tv_long i = 0; i < n1; ++i) {
        const double b = static_cast<double>(gehan_score(t1[i], truncated_kind(delta1[i]), ev, ce));
        sum_b2 += b * b;
    }
    for (tv_long j = 0; j < n2; ++j) {
        const double b = static_cast<double>(gehan_score(t2[j], truncated_kind(delta2[j]), ev, ce));
        sum_b2 += b * b;
    }
    const double W = static_cast<double>(w);
    const double V = static_cast<double>(n2) * (static_cast<double>(n1) * sum_b2) / N / (N - 1.0);
    *p = NormalDistribution(W / std::sqrt(V));
    return W;
}

void TV_STD Survive(const double* t, const double* delta, tv_long n, double* S, double* u, tv_long* m, double level,
                    double* se, double* lo, double* hi) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, S, u, m, level, se, lo, hi);
    if (n < 1) {
        *m = 0;
        return;
    }
    const double z = InverseNormalDistribution((1 + level) / 2);
    double s = 1.0, G = 0.0;
    *m = for_each_run(t, delta, n, [&](tv_long j, double uj, double r, double d) {
        u[j] = uj;
        s = (1 - d / r) * s;
        S[j] = s;
        if (r != d) {
            G = G + d / r / (r - d);
            se[j] = s * std::sqrt(G);
        } else {
            se[j] = s * std::sqrt((1 - s) / r);
        }
        limits(s, se[j], z, lo + j, hi + j);
    });
}

void TV_STD Hazard(const double* t, const double* delta, tv_long n, double* H, double* u, tv_long* m, double level,
                   double* se, double* lo, double* hi) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, H, u, m, level, se, lo, hi);
    if (n < 1) {
        *m = 0;
        return;
    }
    const double z = InverseNormalDistribution((1 + level) / 2);
    double s = 1.0, h = 0.0, G = 0.0;
    *m = for_each_run(t, delta, n, [&](tv_long j, double uj, double r, double d) {
        u[j] = uj;
        s = (1 - d / r) * s;
        if (j == 0) {
            h = d / r;
        } else {
            h = h + d / r;
            if (h > 1) h = 1;
        }
        H[j] = h;
        if (r != d) {
            G = G + d / r / (r - d);
            se[j] = std::sqrt(G);
        } else {
            se[j] = std::sqrt((1 - s) / r);
        }
        limits(h, se[j], z, lo + j, hi + j);
    });
}
