// Fisher's and Barnard's exact tests of a 2x2 table and their table
// probabilities.
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace el = tv::internal;
using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// The table probabilities are exp of differences of ln-factorial sums of up
// to ln(1000!) ~ 5912, so they carry a relative error of a few 1e-13.
constexpr double kTableProbabilityRel = 1e-11;

struct FisherSums {
    double statistic, neg, pos;
};

FisherSums fisher(double a, double b, double c, double d) {
    FisherSums r{};
    r.neg = -7.0;
    r.pos = -7.0;
    r.statistic = FisherTest(a, b, c, d, &r.neg, &r.pos);
    return r;
}

// The written algorithm, kept literally: a fresh LogFactorial for every entry
// of the table, LogFactorialD of the unfloored margins, 32-bit cross products.
FisherSums literal_fisher(double a, double b, double c, double d) {
    tv_long ia = static_cast<tv_long>(std::floor(a)), ib = static_cast<tv_long>(std::floor(b));
    tv_long ic = static_cast<tv_long>(std::floor(c)), id = static_cast<tv_long>(std::floor(d));
    const tv_long k = std::max(ia + ic, ib + id);
    std::vector<double> lf(static_cast<std::size_t>(k) + 1);
    for (tv_long i = 0; i <= k; ++i) lf[static_cast<std::size_t>(i)] = LogFactorial(i);
    const double lsum = LogFactorialD(a + b) + LogFactorialD(c + d) + LogFactorialD(a + c) + LogFactorialD(b + d) -
                        LogFactorialD(a + b + c + d);
    auto prob = [&](tv_long i1, tv_long i2, tv_long i3, tv_long i4) {
        return el::exp(lsum - lf[static_cast<std::size_t>(i1)] - lf[static_cast<std::size_t>(i2)] -
                        lf[static_cast<std::size_t>(i3)] - lf[static_cast<std::size_t>(i4)]);
    };
    const double p0 = prob(ia, ib, ic, id);
    FisherSums r{Wald(a, b, c, d), 0.0, 0.0};
    if (a * d - b * c < 0.0) r.neg = p0;
    else r.pos = p0;
    const tv_long ia0 = ia, ib0 = ib, ic0 = ic, id0 = id;
    for (tv_long s = 0, steps = std::min(ib0, ic0); s < steps; ++s) {
        ++ia, --ib, --ic, ++id;
        const double p = prob(ia, ib, ic, id);
        if (p < p0) (ia * id < ib * ic ? r.neg : r.pos) += p;
    }
    ia = ia0, ib = ib0, ic = ic0, id = id0;
    for (tv_long s = 0, steps = std::min(ia0, id0); s < steps; ++s) {
        --ia, ++ib, ++ic, --id;
        const double p = prob(ia, ib, ic, id);
        if (p < p0) (ia * id < ib * ic ? r.neg : r.pos) += p;
    }
    return r;
}

// The written sums, with a tail that rounding takes above 1 kept at 1 (as
// every probability the library writes is).
void expect_same_bits(const FisherSums& got, const FisherSums& want, double a, double b, double c, double d) {
    auto unit = [](double p) { return p > 1.0 ? 1.0 : p; };
    EXPECT_BITS(got.statistic, want.statistic) << a << " " << b << " " << c << " " << d;
    EXPECT_BITS(got.neg, unit(want.neg)) << a << " " << b << " " << c << " " << d;
    EXPECT_BITS(got.pos, unit(want.pos)) << a << " " << b << " " << c << " " << d;
}

// ---- FisherTest ----

TEST(FisherTest, TailsMatchR) {
    // R: m <- matrix(c(a, c, b, d), 2); fisher.test(m)$p.value and
    //    fisher.test(m, alternative = "greater" / "less")$p.value.
    // No other table of these margins is as probable as the observed one
    // (equal row or equal column totals would make the mirror table exactly as
    // probable; R counts it, FisherTest leaves it out), so pneg + ppos is R's
    // two-sided value; the observed table lies beyond the
    // mode on its side, so that side's sum is R's one-sided value.
    struct Row {
        double a, b, c, d, two_sided, one_sided;
    };
    const Row rows[] = {
        {10, 2, 3, 15, 0.00053672411914343593, 0.00046518094336290585},     // greater
        {7, 12, 0, 5, 0.27206851119894587, 0.14558629776021079},            // greater
        {2, 8, 9, 2, 0.0089221923587248751, 0.0073316776103153902},         // less
        {20, 15, 12, 30, 0.019584746276802182, 0.010503266141567845},       // greater
        {1, 0, 0, 9, 0.10000000000000003, 0.099999999999999978},            // greater
        {12, 5, 3, 18, 0.00069646955075208707, 0.00056519255629377976},     // greater
        {45, 55, 60, 41, 0.048385008485612599, 0.028373726308840417},       // less
        {150, 351, 260, 239, 1.1984101178956408e-12, 6.5176945485064623e-13},  // less, N = 1000
    };
    for (const Row& r : rows) {
        const FisherSums f = fisher(r.a, r.b, r.c, r.d);
        const bool positive = r.a * r.d - r.b * r.c >= 0.0;
        EXPECT_TRUE(within(f.neg + f.pos, r.two_sided, rel(kTableProbabilityRel))) << r.a << " " << r.b;
        EXPECT_TRUE(within(positive ? f.pos : f.neg, r.one_sided, rel(kTableProbabilityRel))) << r.a << " " << r.b;
        EXPECT_BITS(f.statistic, Wald(r.a, r.b, r.c, r.d));
    }
}

TEST(FisherTest, EquallyProbableTablesEnterNeitherSum) {
    // (1, 2, 2, 1): the observed table (ad < bc) has 9/20 and goes to pneg; its
    // mirror (2, 1, 1, 2) is as probable and left out; (0, 3, 3, 0) adds 1/20
    // to pneg, (3, 0, 0, 3) 1/20 to ppos.
    FisherSums f = fisher(1, 2, 2, 1);
    EXPECT_TRUE(within(f.neg, 0.5, ulps(4)));
    EXPECT_TRUE(within(f.pos, 0.05, ulps(4)));
    // (3, 0, 0, 3): the observed table alone, on the positive side; its
    // mirror (0, 3, 3, 0) is as probable and left out.
    f = fisher(3, 0, 0, 3);
    EXPECT_TRUE(within(f.pos, 0.05, ulps(4)));
    EXPECT_BITS(f.neg, 0.0);
    EXPECT_TRUE(within(f.statistic, std::sqrt(6.0), ulps(2)));
}

TEST(FisherTest, DegenerateTablesGiveTheirValuesOrOurGuard) {
    // pneg, ppos and the statistic for tables at the edge of the domain.  The
    // probability of the only table with a zero margin is 1 up to the
    // rounding of the ln-factorial sums.
    struct Row {
        const char* what;
        double a, b, c, d;
        double neg, pos, statistic;
    };
    const double w_neg = Wald(-1, 2, 3, 4);
    const Row rows[] = {
        {"all zero", 0, 0, 0, 0, 0.0, 1.0, 0.0},
        {"zero column", 5, 0, 3, 0, 0.0, 1.0, 0.0},
        {"zero row", 0, 0, 3, 4, 0.0, 1.0, 0.0},
        {"one count", 0, 1, 0, 0, 0.0, 1.0, 0.0},
        {"negative cell", -1, 2, 3, 4, kNaN, kNaN, w_neg},
        {"NaN cell", 1, kNaN, 3, 4, kNaN, kNaN, kNaN},
        {"infinite cell", 1, 2, kInf, 4, kNaN, kNaN, kNaN},
        {"total above 2^24", 8388608, 8388608, 1, 0, kNaN, kNaN, Wald(8388608, 8388608, 1, 0)},
        {"a cell above 2^31", 3e9, 1, 1, 1, kNaN, kNaN, Wald(3e9, 1, 1, 1)},
    };
    for (const Row& r : rows) {
        const FisherSums f = fisher(r.a, r.b, r.c, r.d);
        EXPECT_TRUE(within(f.neg, r.neg, ulps(4))) << r.what;
        EXPECT_TRUE(within(f.pos, r.pos, ulps(4))) << r.what;
        EXPECT_TRUE(within(f.statistic, r.statistic, exact())) << r.what;
    }
}

TEST(FisherTest, LargestTotalIsStillEnumerated) {
    // 2^24 counts: the table of ln-factorials has 2^24 + 1 entries; the two
    // walks visit 4097 tables.  The sums stay probabilities.
    const FisherSums f = fisher(4096, 8384512, 0, 8388608);
    EXPECT_FALSE(std::isnan(f.pos));
    EXPECT_GE(f.pos, 0.0);
    EXPECT_LE(f.neg + f.pos, 1.0 + 1e-9);
}

TEST(FisherTest, SameBitsAsTheWrittenAlgorithm) {
    // Every table with cells 0..6, then random tables with larger and with
    // fractional cells (floored for the enumeration, unfloored in the margins).
    for (int a = 0; a <= 6; ++a)
        for (int b = 0; b <= 6; ++b)
            for (int c = 0; c <= 6; ++c)
                for (int d = 0; d <= 6; ++d)
                    expect_same_bits(fisher(a, b, c, d), literal_fisher(a, b, c, d), a, b, c, d);
    std::mt19937 gen(20270101);
    std::uniform_int_distribution<int> cell(0, 300);
    std::uniform_int_distribution<int> quarter(0, 3);
    for (int t = 0; t < 300; ++t) {
        double v[4];
        for (double& x : v) x = cell(gen) + (t % 3 == 0 ? 0.25 * quarter(gen) : 0.0);
        expect_same_bits(fisher(v[0], v[1], v[2], v[3]), literal_fisher(v[0], v[1], v[2], v[3]), v[0], v[1], v[2],
                         v[3]);
    }
}

// ---- FisherProbability ----

TEST(FisherProbability, HypergeometricPointProbability) {
    // (2, 1, 1, 2): 3! 3! 3! 3! / (6! 2! 1! 1! 2!) = 9/20.
    const double lf[] = {0.0, LogFactorial(static_cast<tv_long>(1)), LogFactorial(static_cast<tv_long>(2)),
                         LogFactorial(static_cast<tv_long>(3))};
    const double lsum = 4.0 * lf[3] - LogFactorial(static_cast<tv_long>(6));
    EXPECT_BITS(FisherProbability(lsum, 2, 1, 1, 2, lf), el::exp(lsum - lf[2] - lf[1] - lf[1] - lf[2]));
    EXPECT_TRUE(within(FisherProbability(lsum, 2, 1, 1, 2, lf), 0.45, ulps(4)));
    // A negative index would read before the table: NaN instead.
    EXPECT_TRUE(std::isnan(FisherProbability(lsum, 2, -1, 1, 2, lf)));
}

// ---- Barnard's test ----

std::vector<double> log_factorials(tv_long top) {
    std::vector<double> lf(static_cast<std::size_t>(top) + 1);
    for (tv_long i = 0; i <= top; ++i) lf[static_cast<std::size_t>(i)] = LogFactorial(i);
    return lf;
}

TEST(BarnardTestProb, TailAtAGivenNuisanceValueMatchesR) {
    // R: wald <- function(a, b, c, d) ... (the formula of Wald, in its order)
    //    tail <- function(c1, c2, w, pi) sum over i in 0:c1, j in 0:c2 with
    //      wald(i, j, c1 - i, c2 - j) > w of dbinom(i, c1, pi) * dbinom(j, c2, pi)
    struct Row {
        double a, b, c, d, at_03, at_05;
    };
    const Row rows[] = {
        {7, 2, 3, 8, 0.020831664057086776, 0.020790100097656247},
        {5, 1, 2, 6, 0.022870529962560022, 0.021484375000000007},
        {10, 4, 5, 12, 0.022716847417631018, 0.027078458108007918},
    };
    for (const Row& r : rows) {
        const tv_long c1 = static_cast<tv_long>(r.a + r.c), c2 = static_cast<tv_long>(r.b + r.d);
        const std::vector<double> lf = log_factorials(std::max(c1, c2));
        const double w = Wald(r.a, r.b, r.c, r.d);
        EXPECT_TRUE(within(BarnardTestProb(c1, c2, w, 0.3, lf.data()), r.at_03, rel(1e-12))) << r.a;
        EXPECT_TRUE(within(BarnardTestProb(c1, c2, w, 0.5, lf.data()), r.at_05, rel(1e-12))) << r.a;
        // The tail at pi equals the tail at 1 - pi in exact arithmetic.  In
        // doubles the table with successes and failures exchanged, whose
        // statistic equals the observed one, may round above or below it: for
        // (10, 4, 5, 12) it does (Wald is one ulp larger for the exchanged
        // table), so (5, 12, 10, 4) enters the tail at 0.7 but
        // (10, 4, 5, 12) itself not at 0.3, so only the first two are symmetric.
        if (r.a != 10) {
            EXPECT_TRUE(within(BarnardTestProb(c1, c2, w, 0.7, lf.data()), r.at_03, rel(1e-12))) << r.a;
        }
    }
}

TEST(BarnardTest, SearchesTheNuisanceValueOnAGridThenByHalving) {
    // R: the largest tail on a grid of step 0.0005 over (0, 1) is
    // 0.022779981111409248 at 0.3655 (and 0.6345) for (7, 2, 3, 8), and
    // 0.023658467256311634 at 0.345 for (5, 1, 2, 6).  The search ends within
    // 0.001 of its bracket's maximum, where the tail is flat to about 1e-4.
    struct Row {
        double a, b, c, d, p, pi;
    };
    const Row rows[] = {{7, 2, 3, 8, 0.022779981111409248, 0.3655}, {5, 1, 2, 6, 0.023658467256311634, 0.345}};
    for (const Row& r : rows) {
        double p = -1, pi = -1;
        const double w = BarnardTest(r.a, r.b, r.c, r.d, &p, &pi);
        EXPECT_BITS(w, Wald(r.a, r.b, r.c, r.d));
        EXPECT_TRUE(within(p, r.p, rel(1e-4))) << r.a;
        EXPECT_NEAR(pi, r.pi, 0.01) << r.a;
        const tv_long c1 = static_cast<tv_long>(r.a + r.c), c2 = static_cast<tv_long>(r.b + r.d);
        const std::vector<double> lf = log_factorials(std::max(c1, c2));
        EXPECT_BITS(p, BarnardTestProb(c1, c2, w, pi, lf.data()));
    }
}

TEST(BarnardTest, NoLargerStatisticAndDegenerateTables) {
    // (3, 0, 0, 3): no table has a larger Wald statistic, every tail is 0, the
    // best point stays 0.01 and each halving moves the lower end up:
    // pi = 0.02 - 0.02/64 and p = 0.  A zero margin (statistic 0) and the
    // empty table do the same.  Out of the domain: NaN.
    struct Row {
        const char* what;
        double a, b, c, d, p, pi;
    };
    double lo = 0.0, hi = 0.02;
    for (int step = 0; step < 5; ++step) lo = (lo + hi) / 2.0;
    const double settled = (lo + hi) / 2.0;
    const Row rows[] = {
        {"separated", 3, 0, 0, 3, 0.0, settled},
        {"all zero", 0, 0, 0, 0, 0.0, settled},
        {"negative cell", 3, -1, 0, 3, kNaN, kNaN},
        {"NaN cell", 3, kNaN, 0, 3, kNaN, kNaN},
        {"tables overflow 32 bits", 40000, 60000, 0, 0, kNaN, kNaN},
    };
    for (const Row& r : rows) {
        double p = -1, pi = -1;
        BarnardTest(r.a, r.b, r.c, r.d, &p, &pi);
        EXPECT_BITS(p, r.p) << r.what;
        EXPECT_BITS(pi, r.pi) << r.what;
    }
    EXPECT_TRUE(within(settled, 0.02 - 0.02 / 64.0, ulps(2)));
}

TEST(BarnardProbability, BinomialProbabilityOfATable) {
    // (2, 1, 1, 2) at pi = 0.4: C(3, 2) 0.4^2 0.6 * C(3, 1) 0.4 0.6^2.
    const std::vector<double> lf = log_factorials(3);
    const double want = 3.0 * 0.4 * 0.4 * 0.6 * 3.0 * 0.4 * 0.6 * 0.6;
    EXPECT_TRUE(within(BarnardProbability(2, 1, 1, 2, 0.4, lf.data()), want, rel(1e-14)));
    EXPECT_TRUE(std::isnan(BarnardProbability(2, 1, -1, 2, 0.4, lf.data())));
    EXPECT_BITS(BarnardTestProb(-1, 3, 0.0, 0.4, lf.data()), 0.0);
}

}  // namespace
