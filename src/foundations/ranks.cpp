// Mid-ranks and rank scores of data already in sorted order.
//
// A run is a maximal stretch of neighbours that compare equal (xs[k+1] ==
// xs[k]; a NaN equals nothing and is a run of its own).  Positions are 1-based
// in the order given.  Every score routine walks the runs left to right; a run
// of t >= 2 gets the mean of its t position scores, summed as doubles in
// position order and divided by t, so results round alike in every build.
//
// Tie terms (t^3 - t, t^3, t(t-1), n^2 - 1) are formed in 64-bit integers,
// which agree with 32-bit arithmetic wherever that is exact; a cube that would
// not fit in 64 bits (a run of more than 2097151 equal values) is formed in
// doubles.  For n <= 0 no element is read or written: the tie statistics are
// 0, except RankKruskal, which returns NaN as its formula does for n = 1.
#include "tavrel.h"
#include "foundations/fp_environment.hpp"

#include <cstdint>
#include <limits>

namespace {

using std::int64_t;

// Calls on_run(first, t) for each run: first is the 1-based position of its
// first value, t its length.
template <class OnRun>
void for_each_run(const double* xs, tv_long n, OnRun on_run) {
    int64_t i = 1;
    while (i <= n) {
        int64_t t = 1;
        for (int64_t k = i - 1; k < n - 1 && xs[k + 1] == xs[k]; ++k) ++t;
        on_run(i, t);
        i += t;
    }
}

// Writes the run's mean score, the scores of positions first..first+t-1 added
// in order and divided by t, to every position of the run; returns it.
template <class Score>
double write_run_mean(double* r, int64_t first, int64_t t, Score score) {
    if (t == 1) {
        const double s = score(first);
        r[first - 1] = s;
        return s;
    }
    double sum = 0.0;
    for (int64_t p = first; p < first + t; ++p) sum += score(p);
    const double mean = sum / static_cast<double>(t);
    for (int64_t p = first; p < first + t; ++p) r[p - 1] = mean;
    return mean;
}

double position_score(int64_t p) { return static_cast<double>(p); }

// t^3 and t^3 - t, exact in 64 bits up to t = 2097151.
constexpr int64_t kLargestExactCube = 2097151;

double cube(int64_t t) {
    if (t <= kLargestExactCube) return static_cast<double>(t * t * t);
    const double d = static_cast<double>(t);
    return d * d * d;
}

double cube_minus(int64_t t) {
    if (t <= kLargestExactCube) return static_cast<double>(t * t * t - t);
    const double d = static_cast<double>(t);
    return d * d * d - d;
}

// The Siegel-Tukey rank of position p among n: ranks alternate between the
// ends, 1 at the bottom, then pairs from the top (2, 3), the bottom (4, 5),
// the top (6, 7) and so on; each position takes the rank of whichever end
// reaches it first.  From the bottom, positions 2m and 2m+1 get 4m and 4m+1;
// from the top, the positions 2m and 2m+1 below n get 4m+2 and 4m+3.
int64_t siegel_tukey_rank(int64_t p, int64_t n) {
    const int64_t from_bottom = p == 1 ? 1 : (p % 2 == 0 ? 2 * p : 2 * p - 1);
    const int64_t d = n - p;
    const int64_t from_top = d % 2 == 0 ? 2 * d + 2 : 2 * d + 1;
    return from_bottom < from_top ? from_bottom : from_top;
}

}  // namespace

double TV_STD Rank(const double* xs, double* r, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(xs, r, n);
    double ties = 0.0;
    for_each_run(xs, n, [&](int64_t first, int64_t t) {
        write_run_mean(r, first, t, position_score);
        if (t >= 2) ties += cube_minus(t) / 12.0;
    });
    return ties;
}

double TV_STD RankFriedman(const double* xs, double* r, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(xs, r, n);
    double cubes = 0.0;
    for_each_run(xs, n, [&](int64_t first, int64_t t) {
        write_run_mean(r, first, t, position_score);
        cubes += cube(t);
    });
    return cubes;
}

double TV_STD RankKruskal(const double* xs, double* r, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(xs, r, n);
    if (n <= 0) return std::numeric_limits<double>::quiet_NaN();
    double s = 0.0;
    for_each_run(xs, n, [&](int64_t first, int64_t t) {
        write_run_mean(r, first, t, position_score);
        if (t >= 2) s += cube_minus(t);
    });
    const int64_t nn = n;
    return 1.0 - (s / static_cast<double>(n)) / static_cast<double>(nn * nn - 1);
}

double TV_STD RankKendall(const double* xs, double* r, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(xs, r, n);
    double pairs = 0.0;
    for_each_run(xs, n, [&](int64_t first, int64_t t) {
        write_run_mean(r, first, t, position_score);
        if (t >= 2) pairs += static_cast<double>(t * (t - 1)) / 2.0;
    });
    return pairs;
}

// Ansari-Bradley scores min(p, n+1-p), averaged within runs.  The sum of the
// n squared scores (t*m*m for a run of mean m) is returned only when a run of
// two or more was seen.
double TV_STD RankAB(const double* xs, double* r, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(xs, r, n);
    const int64_t top = static_cast<int64_t>(n) + 1;
    auto score = [top](int64_t p) { return static_cast<double>(p < top - p ? p : top - p); };
    double squares = 0.0;
    bool tied = false;
    for_each_run(xs, n, [&](int64_t first, int64_t t) {
        const double m = write_run_mean(r, first, t, score);
        if (t == 1) {
            squares += m * m;
        } else {
            squares += static_cast<double>(t) * m * m;
            tied = true;
        }
    });
    return tied ? squares : 0.0;
}

void TV_STD RankST(const double* xs, double* r, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(xs, r, n);
    const int64_t size = n;
    auto score = [size](int64_t p) { return static_cast<double>(siegel_tukey_rank(p, size)); };
    for_each_run(xs, n, [&](int64_t first, int64_t t) { write_run_mean(r, first, t, score); });
}

// s[i] = 1/n + 1/(n-1) + ... + 1/(n-i), a running sum from 0 in that order.
void TV_STD RankSavage(double* s, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(s, n);
    double sum = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        sum += 1.0 / static_cast<double>(n - i);
        s[i] = sum;
    }
}
