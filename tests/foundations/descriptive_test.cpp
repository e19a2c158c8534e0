// Descriptive statistics: the worked examples, reference values from R, the
// degenerate samples, and the fast order statistics, histograms and powers
// against literal versions of the algorithms kept here (selection sort,
// per-class scans, k multiplications, the LogFactorial loop).
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

using Vec = std::vector<double>;

// ---- literal references ----

// The library's selection sort: ascending by "first smallest" (v > x[j]) or
// descending by "last largest" (x[j] >= v).
Vec selection_sorted(Vec x, bool descending) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::size_t c = i;
        double v = x[i];
        for (std::size_t j = i + 1; j < x.size(); ++j) {
            if (descending ? x[j] >= v : v > x[j]) {
                c = j;
                v = x[j];
            }
        }
        std::swap(x[i], x[c]);
    }
    return x;
}

double median_rule(const Vec& s, std::size_t first, std::size_t m) {
    if (m % 2 == 1) return s[first + m / 2];
    return (s[first + m / 2] + s[first + m / 2 - 1]) / 2;
}

double ref_median(const Vec& x) { return median_rule(selection_sorted(x, false), 0, x.size()); }

struct Interval {
    double med, lo, hi;
};

// The median interval with a fresh LogFactorial per term, as written.
Interval ref_median_interval(const Vec& x, double conf) {
    const tv_long n = static_cast<tv_long>(x.size());
    const Vec s = selection_sorted(x, false);
    tv_long r = 1;
    double P = 0.0;
    for (tv_long k = 0; k <= n / 2; ++k) {
        P = P + tv::internal::exp(((LogFactorial(n) - LogFactorial(k)) - LogFactorial(static_cast<tv_long>(n - k))) -
                         0.693147180559945 * n);
        if (P > (1 - conf) / 2) {
            r = k;
            break;
        }
    }
    if (r < 1) r = 1;
    return {median_rule(s, 0, s.size()), s[r - 1], s[n - r]};
}

// The selection sort's arrangement of the averages; for many averages with
// no NaN and no -0.0 (so equal values have equal bits and the arrangement
// follows from the values alone) std::sort gives the same and is quicker.
Vec sort_walsh_averages(Vec w) {
    bool unique = true;
    for (double v : w) unique = unique && !std::isnan(v) && !(v == 0 && std::signbit(v));
    if (w.size() <= 3000 || !unique) return selection_sorted(w, false);
    std::sort(w.begin(), w.end());
    return w;
}

Interval ref_pseudo_median(const Vec& x, double conf) {
    const tv_long n = static_cast<tv_long>(x.size());
    Vec w;
    for (tv_long j = 0; j < n; ++j)
        for (tv_long k = 0; k <= j; ++k) w.push_back((x[j] + x[k]) / 2);
    w = sort_walsh_averages(w);
    const tv_long M = static_cast<tv_long>(w.size());
    const double z = InverseNormalDistribution((1 + conf) / 2);
    tv_long c = static_cast<tv_long>(std::floor((n + 1) * (n * 0.25)) -
                                     std::floor(std::sqrt((2 * n + 1) * ((n * 0.041666666667) * (n + 1))) * z));
    if (c < 1) c = 1;
    return {median_rule(w, 0, w.size()), w[c], w[M - 1 - c]};
}

double ref_power(double d, tv_long k) {
    double p = 1.0;
    for (tv_long t = 0; t < k; ++t) p = p * d;
    return p;
}

struct Histogram {
    Vec counts, mids;
    double width;
};

// Pocket as written: k + 1 edges and one scan of the sample per class.
Histogram ref_pocket(const Vec& x, tv_long k) {
    const tv_long n = static_cast<tv_long>(x.size());
    Vec e(k + 1);
    e[0] = Minimum(x.data(), n);
    e[k] = Maximum(x.data(), n);
    const double w = (e[k] - e[0]) / k;
    for (tv_long i = 1; i <= k - 1; ++i) e[i] = e[i - 1] + w;
    Histogram h{Vec(k), Vec(k), w};
    for (tv_long i = 0; i < k; ++i) {
        for (double v : x)
            if (e[i] <= v && (i == k - 1 ? v <= e[i + 1] : v < e[i + 1])) h.counts[i] += 1;
        h.mids[i] = w / 2 + e[i];
    }
    return h;
}

// Random samples rich in ties, signed zeros, NaN and infinities.
Vec awkward_sample(std::mt19937& gen, std::size_t n) {
    const double pool[] = {0.0, -0.0, 1.0, -1.0, 2.5, 2.5, -3.75, 1e300, -1e-300, kInf, -kInf, kNaN};
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    Vec x(n);
    for (double& v : x) {
        const unsigned pick = gen() % 16;
        v = pick < 12 ? pool[pick] : std::round(u(gen) * 4) / 4;
    }
    return x;
}

Vec plain_sample(std::mt19937& gen, std::size_t n) {
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    Vec x(n);
    for (double& v : x) v = (gen() % 5 == 0) ? std::round(u(gen)) : u(gen);
    return x;
}

Vec one_to(int n) {
    Vec x;
    for (int i = 1; i <= n; ++i) x.push_back(i);
    return x;
}

// ---- worked examples and R ----

TEST(Descriptive, Sturgess) {
    const struct {
        tv_long n, classes;
    } rows[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 3}, {10, 4}, {100, 8}, {1000, 11}, {2147483647, 32}};
    for (const auto& r : rows) EXPECT_EQ(Sturgess(r.n), r.classes) << "n = " << r.n;
}

TEST(Descriptive, WorkedExamples) {
    const Vec x3 = {1, 2, 3}, x4 = {1, 2, 3, 4}, coded = {1, 0, 1, 2, 1.0000001};
    struct Row {
        const char* what;
        double got, expected;
        tvtest::Tolerance tol;
    } rows[] = {
        {"Gini 1..3", Gini(x3.data(), 3), 4.0 / 3.0, exact()},
        {"Abbe 1..3", Abbe(x3.data(), 3), 1.0, exact()},
        {"Moment k=2 1..3", Moment(x3.data(), 3, 2), 2.0 / 3.0, exact()},
        {"Moment k=0", Moment(x3.data(), 3, 0), 1.0, exact()},
        {"Moment k=-4", Moment(x3.data(), 3, -4), 1.0, exact()},
        {"Aberration 1..3", Aberration(x3.data(), 3), 2.0 / 3.0, exact()},
        {"Skewness 1..3", Skewness(x3.data(), 3), 0.0, exact()},
        // The difference 12.3 - 13.5 of the formula's two terms cancels about
        // three digits of their rounding: -1.1999999999999975.
        {"Kurtosis 1..4", Kurtosis(x4.data(), 4), -1.2, tvtest::rel(1e-14)},
        {"Proportion", Proportion(coded.data(), 4), 2.0, exact()},
        {"Rate", Rate(coded.data(), 4), 0.5, exact()},
        {"Proportion, 1.0000001 not counted", Proportion(coded.data(), 5), 2.0, exact()},
    };
    for (const Row& r : rows) EXPECT_TRUE(within(r.got, r.expected, r.tol)) << r.what;
}

// Rscript for the three samples a, b, c below:
//   f <- function(x) { n <- length(x); m <- mean(x); z <- (x - m)/sd(x); h <- n %/% 2; s <- sort(x)
//     k <- which(pbinom(0:h, n, .5) > .025)[1] - 1; r <- max(1, k)
//     w <- outer(x, x, "+")/2; w <- sort(w[lower.tri(w, diag = TRUE)]); M <- length(w)
//     cc <- max(1, trunc(floor((n+1)*(n*0.25)) - floor(sqrt((2*n+1)*((n*0.041666666667)*(n+1)))*qnorm(.975))))
//     sprintf("%.17g", c(median(x), quantile(x, c(.25, .75), type = 2), median(s[1:h]), median(s[(n-h+1):n]),
//       sum(abs(outer(x, x, "-")))/n/(n-1), sum(diff(x)^2)/sum((x-m)^2), mean((x-m)^2), mean((x-m)^3),
//       mean((x-m)^4), mean(abs(x-m)), n/((n-1)*(n-2))*sum(z^3),
//       n*(n+1)/((n-1)*(n-2)*(n-3))*sum(z^4) - 3*(n-1)^2/((n-2)*(n-3)), s[r], s[n-r+1], median(w), w[cc+1], w[M-cc])) }
// The quartiles are R's quantile type 2 where n mod 4 != 1 (a, b); for
// n mod 4 = 1 (c) type 2 picks one value where the library averages two, so
// the reference is R's median of each half.
struct RSample {
    const char* name;
    Vec x;
    double median, q1, q3, gini, abbe, m2, m3, m4, aberration, skewness, kurtosis, lo, hi, hl, hl_lo, hl_hi;
};
const RSample kRSamples[] = {
    {"a", {4.2, 1.7, 9.3, 3.3, 7.8, 2.2, 5.5, 6.1, 0.9, 8.4, 3.9},
     4.2000000000000002, 2.2000000000000002, 7.7999999999999998, 3.3745454545454541, 3.3566732337579035,
     7.215206611570248, 4.1355597295266708, 93.464294706645745, 2.340495867768595, 0.24866517811784192,
     -1.1744231205087146, 1.7, 8.4000000000000004, 4.7999999999999998, 2.7999999999999998, 6.75},
    {"b", {12.5, -3.25, 7.75, 0.125, 4.5, 9.0, -1.5, 6.25, 3.0, 10.5, 2.75, 5.0},
     4.75, 1.4375, 8.375, 5.7367424242424239, 3.0261527344290524, 21.172200520833332, -6.82318115234375,
     933.83751900990808, 3.78125, -0.080468308004694164, -0.7232963235505383, 0.125, 9, 4.625, 1.5625, 7.75},
    {"c", {0.31, 0.72, 0.05, 0.98, 0.44, 0.61, 0.27, 0.83, 0.19, 0.56, 0.12, 0.9, 0.38},
     0.44, 0.23000000000000001, 0.77499999999999991, 0.36333333333333334, 3.4630152339047773,
     0.085530177514792902, 0.0047619162494310372, 0.013104064546059311, 0.25609467455621304,
     0.21615849448152144, -1.1914756995071234, 0.19, 0.82999999999999996, 0.495, 0.28500000000000003,
     0.67999999999999994},
};

TEST(Descriptive, MatchesR) {
    // Order statistics and their means are exact; sums differ from R's long
    // double accumulation in the last bits, and the moment formulas are
    // rearranged (R: n/((n-1)(n-2)) times the sum), so those get a few ulps.
    for (const RSample& s : kRSamples) {
        const tv_long n = static_cast<tv_long>(s.x.size());
        Vec x = s.x;
        const double* p = x.data();
        double med, lo, hi, q1, q3, hl, hl_lo, hl_hi;
        Median(p, n, 0.95, &med, &lo, &hi);
        Inter(p, n, &q1, &q3);
        PseudoMedian(p, n, 0.95, &hl, &hl_lo, &hl_hi);
        struct Row {
            const char* what;
            double got, expected;
            tvtest::Tolerance tol;
        } rows[] = {
            {"Median(double*, long)", Median(x.data(), n), s.median, exact()},
            {"Median med", med, s.median, exact()},
            {"Median lo", lo, s.lo, exact()},
            {"Median hi", hi, s.hi, exact()},
            {"Inter q1", q1, s.q1, exact()},
            {"Inter q3", q3, s.q3, exact()},
            {"QuartileLow", QuartileLow(p, n), s.q1, exact()},
            {"QuartileUpp", QuartileUpp(p, n), s.q3, exact()},
            {"InterRange", InterRange(p, n), s.q3 - s.q1, exact()},
            {"PseudoMedian med", hl, s.hl, exact()},
            {"PseudoMedian lo", hl_lo, s.hl_lo, exact()},
            {"PseudoMedian hi", hl_hi, s.hl_hi, exact()},
            {"Gini", Gini(p, n), s.gini, ulps(4)},
            {"Abbe", Abbe(p, n), s.abbe, ulps(4)},
            {"Moment 2", Moment(p, n, 2), s.m2, ulps(4)},
            // The odd moment is a sum of terms of both signs that cancel.
            {"Moment 3", Moment(p, n, 3), s.m3, tvtest::rel(1e-14)},
            {"Moment 4", Moment(p, n, 4), s.m4, ulps(4)},
            {"Aberration", Aberration(p, n), s.aberration, ulps(4)},
            {"Skewness", Skewness(p, n), s.skewness, ulps(32)},
            {"Kurtosis", Kurtosis(p, n), s.kurtosis, ulps(16)},
        };
        for (const Row& r : rows) EXPECT_TRUE(within(r.got, r.expected, r.tol)) << s.name << ": " << r.what;
        EXPECT_EQ(x, s.x) << "the caller's array keeps its values and order";
    }
}

TEST(Descriptive, IntervalWorkedExamples) {
    using Routine = void(TV_STD*)(const double*, tv_long, double, double*, double*, double*);
    struct Row {
        const char* name;
        Routine routine;
        int n;
        double med, lo, hi;
    } rows[] = {
        {"Median", Median, 10, 5.5, 2, 9},
        {"Median", Median, 5, 3, 1, 5},  // r stays at its minimum 1
        {"Median", Median, 20, 10.5, 6, 15},
        {"Median", Median, 1, 1, 1, 1},
        {"Median", Median, 2, 1.5, 1, 2},
        {"PseudoMedian", PseudoMedian, 5, 3, 1.5, 4.5},  // c raised to 1
        {"PseudoMedian", PseudoMedian, 10, 5.5, 3, 8},   // c = 8
    };
    for (const Row& r : rows) {
        const Vec x = one_to(r.n);
        double med, lo, hi;
        r.routine(x.data(), r.n, 0.95, &med, &lo, &hi);
        EXPECT_BITS(med, r.med) << r.name << " of 1.." << r.n;
        EXPECT_BITS(lo, r.lo) << r.name << " of 1.." << r.n;
        EXPECT_BITS(hi, r.hi) << r.name << " of 1.." << r.n;
    }
    double a[] = {4, 1, 3, 2}, b[] = {3, 1, 2};
    EXPECT_BITS(Median(a, 4), 2.5);
    EXPECT_BITS(Median(b, 3), 2.0);
    EXPECT_BITS(a[0], 4.0);  // the caller's array keeps its order
    EXPECT_BITS(a[1], 1.0);
    EXPECT_BITS(b[0], 3.0);
}

TEST(Descriptive, MedoidAndQuartileExamples) {
    const Vec x = {1, 2, 3, 4};
    double medoid, lower, upper;
    MedianVar(x.data(), 4, &medoid, &lower, &upper);
    EXPECT_BITS(medoid, 2.0);  // 2 and 3 tie; the first wins
    EXPECT_BITS(lower, 2.0);
    EXPECT_BITS(upper, 3.0);
    struct Row {
        int n;
        double q1, q3;
    } rows[] = {{7, 2, 6}, {8, 2.5, 6.5}, {2, 1, 2}, {3, 1, 3}};
    for (const Row& r : rows) {
        const Vec s = one_to(r.n);
        double q1, q3;
        Inter(s.data(), r.n, &q1, &q3);
        EXPECT_BITS(q1, r.q1) << r.n;
        EXPECT_BITS(q3, r.q3) << r.n;
        EXPECT_BITS(QuartileLow(s.data(), r.n), r.q1) << r.n;
        EXPECT_BITS(QuartileUpp(s.data(), r.n), r.q3) << r.n;
        EXPECT_BITS(InterRange(s.data(), r.n), r.q3 - r.q1) << r.n;
    }
}

// ---- degenerate samples ----

TEST(Descriptive, DegenerateSamples) {
    const double one[] = {7.5}, two[] = {1, 4}, flat[] = {2, 2, 2, 2, 2};
    const double with_nan[] = {1, kNaN, 3, 4}, with_inf[] = {1, kInf, 3, 4};
    double med, lo, hi, q1, q3;
    struct Row {
        const char* what;
        double got, expected;
    } rows[] = {
        // n = 0: the mean is 0/0.
        {"Abbe n=0", Abbe(nullptr, 0), kNaN},
        {"Moment n=0", Moment(nullptr, 0, 2), kNaN},
        {"Aberration n=0", Aberration(nullptr, 0), kNaN},
        {"Rate n=0", Rate(nullptr, 0), kNaN},
        {"Proportion n=0", Proportion(nullptr, 0), 0.0},
        {"Median(double*, long) n=0", Median(static_cast<double*>(nullptr), 0), kNaN},
        {"QuartileLow n=0", QuartileLow(nullptr, 0), kNaN},
        {"QuartileUpp n=1", QuartileUpp(one, 1), kNaN},
        {"InterRange n=1", InterRange(one, 1), kNaN},
        // n = 1 and 2: the divisions by n - 1, n - 2 and n - 3.
        {"Gini n=1", Gini(one, 1), kNaN},
        {"Gini n=2", Gini(two, 2), 3.0},
        {"Skewness n=2", Skewness(two, 2), kNaN},
        {"Kurtosis n=2", Kurtosis(two, 2), kNaN},
        {"Abbe n=1", Abbe(one, 1), kNaN},
        {"Moment n=1", Moment(one, 1, 3), 0.0},
        {"Median(double*, long) n=1", Median(const_cast<double*>(one), 1), 7.5},
        {"QuartileUpp n=2", QuartileUpp(two, 2), 4.0},
        // A constant sample: no spread.
        {"Gini constant", Gini(flat, 5), 0.0},
        {"Abbe constant", Abbe(flat, 5), kNaN},
        {"Skewness constant", Skewness(flat, 5), kNaN},
        {"Kurtosis constant", Kurtosis(flat, 5), kNaN},
        {"Aberration constant", Aberration(flat, 5), 0.0},
        {"Median constant", Median(const_cast<double*>(flat), 5), 2.0},
        // NaN and Inf in the data.
        {"Gini NaN", Gini(with_nan, 4), kNaN},
        {"Gini Inf", Gini(with_inf, 4), kNaN},
        {"Moment NaN", Moment(with_nan, 4, 2), kNaN},
        {"Skewness Inf", Skewness(with_inf, 4), kNaN},
        {"Proportion NaN", Proportion(with_nan, 4), 1.0},
        // The NaN keeps its place in the selection sort: (1, NaN, 3, 4).
        {"Median NaN", Median(const_cast<double*>(with_nan), 4), kNaN},
        {"QuartileLow NaN", QuartileLow(with_nan, 4), kNaN},
        {"Median Inf", Median(const_cast<double*>(with_inf), 4), 3.5},
        {"QuartileUpp Inf", QuartileUpp(with_inf, 4), kInf},
    };
    for (const Row& r : rows) EXPECT_BITS(r.got, r.expected) << r.what;

    // Below the routines' minimum sizes every result is NaN and nothing is read.
    Median(nullptr, 0, 0.95, &med, &lo, &hi);
    EXPECT_TRUE(std::isnan(med) && std::isnan(lo) && std::isnan(hi));
    PseudoMedian(nullptr, -3, 0.95, &med, &lo, &hi);
    EXPECT_TRUE(std::isnan(med) && std::isnan(lo) && std::isnan(hi));
    MedianVar(nullptr, 0, &med, &lo, &hi);
    EXPECT_TRUE(std::isnan(med) && std::isnan(lo) && std::isnan(hi));
    Inter(one, 1, &q1, &q3);
    EXPECT_TRUE(std::isnan(q1) && std::isnan(q3));
}

TEST(Descriptive, PseudoMedianKeepsItsIndicesInside) {
    // For n = 1 the interval index c = 1 would point past the one Walsh
    // average; it is held at M - 1 = 0.  A confidence below 0 raises c past
    // the middle, and it is held at M - 1 likewise.
    const double one[] = {6.25};
    double med, lo, hi;
    PseudoMedian(one, 1, 0.95, &med, &lo, &hi);
    EXPECT_BITS(med, 6.25);
    EXPECT_BITS(lo, 6.25);
    EXPECT_BITS(hi, 6.25);
    const Vec x = one_to(6);
    PseudoMedian(x.data(), 6, -0.99, &med, &lo, &hi);  // z = -2.58, c = 23 > M - 1 = 20
    EXPECT_BITS(med, 3.5);
    EXPECT_BITS(lo, 6.0);
    EXPECT_BITS(hi, 1.0);
    PseudoMedian(x.data(), 6, kNaN, &med, &lo, &hi);  // whatever z is, W is read inside
    EXPECT_TRUE(std::isnan(lo) || (lo >= 1.0 && lo <= 6.0));
    EXPECT_TRUE(std::isnan(hi) || (hi >= 1.0 && hi <= 6.0));
    PseudoMedian(x.data(), 6, 1.0, &med, &lo, &hi);  // a large z: c raised to 1
    EXPECT_BITS(lo, 1.5);
    EXPECT_BITS(hi, 5.5);
    // n(n+1)/2 would leave 32 bits.
    PseudoMedian(x.data(), 46341, 0.95, &med, &lo, &hi);
    EXPECT_TRUE(std::isnan(med) && std::isnan(lo) && std::isnan(hi));
}

// ---- the fast methods against the literal algorithms ----

TEST(Descriptive, OrderStatisticsMatchTheSelectionSort) {
    std::mt19937 gen(777);
    for (int trial = 0; trial < 600; ++trial) {
        const std::size_t n = 1 + gen() % (trial < 300 ? 9 : 60);
        const Vec x = trial % 3 == 0 ? plain_sample(gen, n) : awkward_sample(gen, n);
        const tv_long nn = static_cast<tv_long>(n);
        const std::string ctx = "trial " + std::to_string(trial);
        Vec copy = x;
        EXPECT_BITS(Median(copy.data(), nn), ref_median(x)) << ctx;

        const double conf = trial % 4 == 0 ? 0.5 : 0.95;
        double med, lo, hi;
        Median(x.data(), nn, conf, &med, &lo, &hi);
        const Interval ri = ref_median_interval(x, conf);
        EXPECT_BITS(med, ri.med) << ctx;
        EXPECT_BITS(lo, ri.lo) << ctx;
        EXPECT_BITS(hi, ri.hi) << ctx;

        const Vec up = selection_sorted(x, false), down = selection_sorted(x, true);
        double medoid, lower, upper;
        MedianVar(x.data(), nn, &medoid, &lower, &upper);
        EXPECT_BITS(lower, n % 2 ? up[n / 2] : up[n / 2 - 1]) << ctx;
        EXPECT_BITS(upper, up[n / 2]) << ctx;

        if (n >= 2) {
            const std::size_t h = n / 2;
            double q1, q3;
            Inter(x.data(), nn, &q1, &q3);
            EXPECT_BITS(q1, median_rule(up, 0, h)) << ctx;
            EXPECT_BITS(q3, median_rule(up, n - h, h)) << ctx;
            EXPECT_BITS(QuartileLow(x.data(), nn), ref_median(Vec(up.begin(), up.begin() + h))) << ctx;
            EXPECT_BITS(QuartileUpp(x.data(), nn), ref_median(Vec(down.begin(), down.begin() + h))) << ctx;
        }
        if (n >= 2 && n <= 30) {  // n = 1 is held inside its one average (see above)
            const Interval rp = ref_pseudo_median(x, conf);
            PseudoMedian(x.data(), nn, conf, &med, &lo, &hi);
            EXPECT_BITS(med, rp.med) << ctx;
            EXPECT_BITS(lo, rp.lo) << ctx;
            EXPECT_BITS(hi, rp.hi) << ctx;
        }
    }
}

// PseudoMedian finds its order statistics of the Walsh averages by counting,
// without forming them, for finite samples free of -0.0 and of values closer
// to 0 than 2^-1021; the others form and sort the averages.  Both against the
// literal construction and sort, on samples with exact negatives (averages of
// +0.0), repeated values, overflowing sums, and values at the 2^-1021 bound.
TEST(Descriptive, PseudoMedianMatchesTheFormedAverages) {
    std::mt19937 gen(31337);
    const double special[] = {0x1p-1021, -0x1p-1021, 1e308, -1e308, 0.0, 3.5, -3.5, 1.0};
    for (int trial = 0; trial < 120; ++trial) {
        const std::size_t n = 2 + gen() % (trial < 100 ? 60 : 220);
        Vec x = plain_sample(gen, n);
        for (double& v : x) {
            const unsigned pick = gen() % 10;
            if (pick == 0) v = -x[gen() % n];
            if (pick == 1) v = special[gen() % 8];
            if (v == 0) v = 0.0;  // no -0.0: the counting path
        }
        const double conf = trial % 3 == 0 ? 0.8 : 0.95;
        const Interval ref = ref_pseudo_median(x, conf);
        double med, lo, hi;
        PseudoMedian(x.data(), static_cast<tv_long>(n), conf, &med, &lo, &hi);
        EXPECT_BITS(med, ref.med) << "trial " << trial;
        EXPECT_BITS(lo, ref.lo) << "trial " << trial;
        EXPECT_BITS(hi, ref.hi) << "trial " << trial;
    }
    // Below 2^-1021 two values can sum to -2^-1074, which halves to -0.0
    // beside the +0.0 of exact negatives; the formed averages decide the signs.
    const double a = 0x1p-1022, b = 0x1.0000000000001p-1022;
    const Vec cases[] = {
        {-b, a, -2, 2, -5, 5},
        {b, -a, -b, a, -1, 1, 4},
        {-1, -2, a, -b, b, 3},  // the selection sort puts a -0.0 in the middle
        {-0.0, -0.0, -0.0, 1, -1},
        {-0.0, 0.0, 2, -2},
    };
    for (const Vec& x : cases) {
        const Interval ref = ref_pseudo_median(x, 0.95);
        double med, lo, hi;
        PseudoMedian(x.data(), static_cast<tv_long>(x.size()), 0.95, &med, &lo, &hi);
        EXPECT_BITS(med, ref.med) << x.size();
        EXPECT_BITS(lo, ref.lo) << x.size();
        EXPECT_BITS(hi, ref.hi) << x.size();
    }
}

TEST(Descriptive, MedianIntervalOnLargeSamples) {
    // The running ln(k!) sums against fresh LogFactorial calls, where the
    // binomial tail is summed over hundreds of terms.
    std::mt19937 gen(4242);
    for (int n : {97, 400, 1001}) {
        const Vec x = plain_sample(gen, n);
        for (double conf : {0.9, 0.95, 0.99}) {
            double med, lo, hi;
            Median(x.data(), n, conf, &med, &lo, &hi);
            const Interval ri = ref_median_interval(x, conf);
            EXPECT_BITS(med, ri.med) << n;
            EXPECT_BITS(lo, ri.lo) << n << " " << conf;
            EXPECT_BITS(hi, ri.hi) << n << " " << conf;
        }
    }
}

TEST(Descriptive, MomentPowersMatchRepeatedMultiplication) {
    // Powers that underflow, overflow, stay at +-1 or hit +-0 and NaN are
    // finished as a sign; the literal k multiplications decide the bits.
    const double bases[] = {0.5, -0.5, 0.999, -1.0001, 2.0, -3.0, 1.0, -1.0, 0.0, -0.0, 1e-200, -1e150, kNaN, kInf, -kInf};
    const tv_long powers[] = {0, 1, 2, 3, 7, 64, 1075, 1076, 2001, 2002};
    for (double b : bases) {
        for (tv_long k : powers) {
            // A sample whose mean is 0 exactly, so each deviation is the value.
            const double x[] = {b, -b};
            if (std::isinf(b)) continue;  // Inf - Inf would make the mean NaN
            const double expected = (ref_power(b, k) + ref_power(-b, k)) / 2;
            EXPECT_BITS(Moment(x, 2, k), expected) << b << "^" << k;
        }
    }
    const double inf_sample[] = {kInf, 1.0};
    EXPECT_BITS(Moment(inf_sample, 2, 3), kNaN);  // the mean is Inf, Inf - Inf is NaN
}

TEST(Descriptive, PocketWorkedExample) {
    const double x[] = {0, 1, 2, 3, 4};
    tvtest::Guarded<double> counts(2, -1.0, 99.0), mids(2, -1.0, 99.0);
    double width = 0;
    Pocket(x, 5, counts.data(), mids.data(), &width, 2);
    EXPECT_BITS(width, 2.0);
    EXPECT_BITS(counts[0], 2.0);
    EXPECT_BITS(counts[1], 3.0);  // 2 opens the upper class; the maximum 4 is counted
    EXPECT_BITS(mids[0], 1.0);
    EXPECT_BITS(mids[1], 3.0);
    EXPECT_TRUE(counts.intact() && mids.intact());
}

TEST(Descriptive, PocketMatchesThePerClassScan) {
    std::mt19937 gen(99);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t n = 1 + gen() % 40;
        Vec x = trial % 2 ? awkward_sample(gen, n) : plain_sample(gen, n);
        if (trial % 7 == 0) x.assign(n, 1.5);  // constant: zero width
        if (trial % 11 == 0) x[0] = kNaN;       // a NaN minimum and maximum
        const tv_long k = 1 + static_cast<tv_long>(gen() % 12);
        const Histogram ref = ref_pocket(x, k);
        tvtest::Guarded<double> counts(k, -1.0, 99.0), mids(k, -1.0, 99.0);
        double width = 0;
        Pocket(x.data(), static_cast<tv_long>(n), counts.data(), mids.data(), &width, k);
        EXPECT_BITS(width, ref.width) << trial;
        for (tv_long i = 0; i < k; ++i) {
            EXPECT_BITS(counts[i], ref.counts[i]) << "trial " << trial << " class " << i;
            EXPECT_BITS(mids[i], ref.mids[i]) << "trial " << trial << " class " << i;
        }
        EXPECT_TRUE(counts.intact() && mids.intact());
    }
    // Edges that round past the maximum: 0.1 + 0.1 + 0.1 > 0.3.
    const double y[] = {0.0, 0.1, 0.2, 0.3, 0.3};
    const Histogram ref = ref_pocket(Vec(y, y + 5), 3);
    double counts[3], mids[3], width;
    Pocket(y, 5, counts, mids, &width, 3);
    for (int i = 0; i < 3; ++i) EXPECT_BITS(counts[i], ref.counts[i]) << i;
}

TEST(Descriptive, ShimazakiShinomotoMatchesTheLiteralSearch) {
    std::mt19937 gen(5);
    for (int trial = 0; trial < 60; ++trial) {
        const std::size_t n = 3 + gen() % 40;
        const Vec x = trial % 3 == 2 ? awkward_sample(gen, n) : plain_sample(gen, n);
        const tv_long nn = static_cast<tv_long>(n);
        Vec ref_cost(n - 2), ref_width(n - 2);
        for (tv_long k = 2; k <= nn - 1; ++k) {
            const Histogram h = ref_pocket(x, k);
            double S = 0;
            for (double c : h.counts) S = S + c;
            double T = 0;
            for (double c : h.counts) T = T + (c - S / k) * (c - S / k);
            const double delta = h.mids[1] - h.mids[0];
            ref_width[k - 2] = delta;
            ref_cost[k - 2] = ((S / k) * 2 - T / k) / delta / delta;
        }
        const tv_long ref_choice = 2 + MinimumOf(ref_cost.data(), nn - 2);
        tvtest::Guarded<double> cost(n - 2, 0.0, 99.0), width(n - 2, 0.0, 99.0);
        EXPECT_EQ(ShimazakiShinomoto(x.data(), nn, cost.data(), width.data()), ref_choice) << trial;
        for (std::size_t i = 0; i + 2 < n; ++i) {
            EXPECT_BITS(cost[i], ref_cost[i]) << trial;
            EXPECT_BITS(width[i], ref_width[i]) << trial;
        }
        EXPECT_TRUE(cost.intact() && width.intact());
    }
    double cost[1], width[1];
    const double few[] = {1, 2};
    EXPECT_EQ(ShimazakiShinomoto(few, 2, cost, width), 1);
}

}  // namespace
