// Exact tests by enumeration: subset-sum counts, the permutation tests on
// sums and their rank forms, the sign test, McNemar's exact test and the
// exact runs test.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// exp of a difference of ln-factorials of at most 18: a few ulps.
constexpr double kSplitShareRel = 1e-13;

// ---- literal forms of the enumerations, as written ----

// CombinationAdd as the written recursion: VectorSum of every complete subset.
void literal_combination_add(const double* x, tv_long n, tv_long k, double* sel, double thr, tv_long* idx,
                             double* count, tv_long depth) {
    for (idx[depth] = depth == 0 ? 0 : idx[depth - 1] + 1; idx[depth] <= n - k + depth; ++idx[depth]) {
        sel[depth] = x[idx[depth]];
        if (depth == k - 1) {
            if (thr >= VectorSum(sel, k)) *count = *count + 1.0;
        } else {
            literal_combination_add(x, n, k, sel, thr, idx, count, depth + 1);
        }
    }
}

double literal_combination(const std::vector<double>& x, tv_long k, double thr) {
    const tv_long n = static_cast<tv_long>(x.size());
    if (k > n) return 0.0;
    if (k == 1) {
        double c = 0.0;
        for (double v : x)
            if (v <= thr) c += 1.0;
        return c;
    }
    std::vector<double> sel(k);
    std::vector<tv_long> idx(k);
    double count = 0.0;
    literal_combination_add(x.data(), n, k, sel.data(), thr, idx.data(), &count, 0);
    return count;
}

// RandomTest's loop as written: 2^n patterns, signs flipped by TwoDegree.
double literal_random_test_count(const std::vector<double>& x, const std::vector<double>& y) {
    const tv_long n = static_cast<tv_long>(x.size());
    std::vector<double> d(n), s(n, -1.0);
    double total = 0.0;
    for (tv_long j = 0; j < n; ++j) {
        d[j] = y[j] - x[j];
        total += d[j];
    }
    double count = 0.0;
    const tv_long patterns = TwoDegree(n);
    for (tv_long i = 0; i < patterns; ++i) {
        for (tv_long j = 0; j < n; ++j)
            if (i % TwoDegree(j) == 0) s[j] = -s[j];
        double t = 0.0;
        for (tv_long j = 0; j < n; ++j) t += s[j] * d[j];
        if (t >= total) count += 1.0;
    }
    return count;
}

std::vector<double> random_values(std::mt19937& gen, int n, bool ties) {
    std::uniform_int_distribution<int> small(0, 6);
    std::uniform_real_distribution<double> real(-3.0, 3.0);
    std::vector<double> v(n);
    for (double& x : v) x = ties ? 0.5 * small(gen) - 1.0 : real(gen);
    return v;
}

// ---- Combination, CombinationAdd ----

TEST(Combination, CountsMatchTheWrittenRecursion) {
    // Random pools with and without ties, every subset size, thresholds at,
    // between and beyond the subset sums (the comparison is non-strict).
    std::mt19937 gen(7);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 1 + trial % 11;
        const std::vector<double> x = random_values(gen, n, trial % 2 == 0);
        for (tv_long k = 1; k <= n + 1; ++k) {
            for (double thr : {-2.0, 0.0, 0.5, 1.7, 5.0}) {
                double count = -1.0;
                ASSERT_EQ(Combination(x.data(), n, k, thr, &count), StatusOk);
                EXPECT_BITS(count, literal_combination(x, k, thr)) << "n " << n << " k " << k << " thr " << thr;
            }
        }
    }
}

TEST(Combination, CombinationAddResumesFromAGivenDepthAndLeavesTheRecursionsState) {
    // From each depth below the prefix idx = (0, 2, 4), sel = (x[0], x[2],
    // x[4]): both forms visit the same completions, add 1 per subset to the
    // count they are given, and leave idx and sel alike.
    const std::vector<double> x = {0.3, 1.1, 0.7, 2.5, 0.1, 1.9, 0.6};
    const tv_long n = 7, k = 4;
    const double thr = 3.0;
    for (tv_long depth = 0; depth < k; ++depth) {
        Guarded<double> sel(k, 0.0, -9.0);
        Guarded<tv_long> idx(k, 0, -9);
        std::vector<double> sel_lit(k);
        std::vector<tv_long> idx_lit(k);
        for (tv_long d = 0; d < depth; ++d) {
            idx[d] = idx_lit[d] = 2 * d;
            sel[d] = sel_lit[d] = x[2 * d];
        }
        double count = 0.5, count_lit = 0.5;
        CombinationAdd(x.data(), n, k, sel.data(), thr, idx.data(), &count, depth);
        literal_combination_add(x.data(), n, k, sel_lit.data(), thr, idx_lit.data(), &count_lit, depth);
        EXPECT_BITS(count, count_lit) << "depth " << depth;
        EXPECT_GT(count, 0.5) << "depth " << depth;
        for (tv_long d = 0; d < k; ++d) {
            EXPECT_EQ(idx[d], idx_lit[d]) << "depth " << depth << " position " << d;
            EXPECT_BITS(sel[d], sel_lit[d]) << "depth " << depth << " position " << d;
        }
        EXPECT_TRUE(sel.intact() && idx.intact());
    }
}

TEST(Combination, EdgeSizesAndTheDomainGuard) {
    const double x[] = {3, 1, 2};
    double count = -1.0;
    // k = 1 counts the values at most thr; k > N writes 0.
    EXPECT_EQ(Combination(x, 3, 1, 2.0, &count), StatusOk);
    EXPECT_BITS(count, 2.0);
    EXPECT_EQ(Combination(x, 3, 4, 100.0, &count), StatusOk);
    EXPECT_BITS(count, 0.0);
    // k = 0: the one empty subset, whose sum is 0 (our choice).
    EXPECT_EQ(Combination(x, 3, 0, 0.0, &count), StatusOk);
    EXPECT_BITS(count, 1.0);
    EXPECT_EQ(Combination(x, 3, 0, -1.0, &count), StatusOk);
    EXPECT_BITS(count, 0.0);
    // 40 choose 20 > 2^31 - 1 subsets: not enumerated.
    std::vector<double> many(40, 1.0);
    count = -1.0;
    EXPECT_EQ(Combination(many.data(), 40, 20, 100.0, &count), StatusDegenerate);
    EXPECT_TRUE(std::isnan(count));
    // The 17-subsets of 34 take C(35, 17) - 1 > 2^31 steps: not enumerated,
    // while the 15-subsets of 33 (C(34, 15) - 1 < 2^31 steps) would be.
    count = -1.0;
    EXPECT_EQ(Combination(many.data(), 34, 17, 100.0, &count), StatusDegenerate);
    EXPECT_TRUE(std::isnan(count));
    // A single subset of 100000 values: no recursion, so no stack to
    // overflow.  The 99999-subsets of 100000 values take C(100001, 2) - 1
    // steps, out of the domain; those of 5000 values take 12.5 million.
    std::vector<double> ones(100000, 1.0);
    EXPECT_EQ(Combination(ones.data(), 100000, 100000, 100000.0, &count), StatusOk);
    EXPECT_BITS(count, 1.0);
    EXPECT_EQ(Combination(ones.data(), 100000, 99999, 1e6, &count), StatusDegenerate);
    EXPECT_EQ(Combination(ones.data(), 5000, 4999, 4999.0, &count), StatusOk);
    EXPECT_BITS(count, 5000.0);
}

// ---- RandomITest, WilcoxonExact ----

TEST(RandomITest, ReferenceSampleAndFolding) {
    double p = -1.0;
    // x = (4, 5), y = (1, 2, 3): sx = 9 >= sy = 6, so the reference is y with
    // k = 3, s = 6; only (1, 2, 3) sums to at most 6: p0 = 1/10, and mean x
    // above mean y folds it to 0.9.
    const double x[] = {4, 5}, y[] = {1, 2, 3};
    EXPECT_BITS(RandomITest(x, 2, y, 3, &p), 1.0);
    EXPECT_TRUE(within(p, 0.9, ulps(8)));
    // Swapped: the reference is x = (1, 2, 3) again, mean x below mean y.
    EXPECT_BITS(RandomITest(y, 3, x, 2, &p), 1.0);
    EXPECT_TRUE(within(p, 0.1, ulps(8)));
    // Equal means: 0.5, and the count is still returned.
    const double u[] = {1, 3}, v[] = {2, 2};
    EXPECT_BITS(RandomITest(u, 2, v, 2, &p), 4.0);  // sums 4 = 4: reference v; 4 of the 6 pairs sum to <= 4
    EXPECT_BITS(p, 0.5);
}

TEST(RandomITest, EmptySamplesAndTooManySubsetsAreGuarded) {
    const double x[] = {1, 2, 3};
    double p = -1.0;
    EXPECT_BITS(RandomITest(x, 0, x, 3, &p), 0.0);
    EXPECT_BITS(p, 0.5);
    p = -1.0;
    EXPECT_BITS(WilcoxonExact(x, 3, x, -2, &p), 0.0);
    EXPECT_BITS(p, 0.5);
    // 40 choose 20 splits of values that are not multiples of a power of
    // 1/2, so not counted by sums: NaN without enumerating.
    std::vector<double> a(20), b(20);
    for (int i = 0; i < 20; ++i) a[i] = i + 0.1, b[i] = i + 0.6;
    EXPECT_TRUE(std::isnan(RandomITest(a.data(), 20, b.data(), 20, &p)));
    EXPECT_TRUE(std::isnan(p));
    // 400 + 400 ranks: beyond the table of the count by sums and far beyond
    // the enumeration.
    std::vector<double> big_x(400), big_y(400);
    for (int i = 0; i < 400; ++i) big_x[i] = 2 * i, big_y[i] = 2 * i + 1;
    p = -1.0;
    EXPECT_TRUE(std::isnan(WilcoxonExact(big_x.data(), 400, big_y.data(), 400, &p)));
    EXPECT_TRUE(std::isnan(p));
}

// The k-subsets of the pool with sum at most the smaller sample's, as the
// written recursion counts them.
double literal_random_i_test_count(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> pool = x;
    pool.insert(pool.end(), y.begin(), y.end());
    const double sx = VectorSum(x.data(), static_cast<tv_long>(x.size()));
    const double sy = VectorSum(y.data(), static_cast<tv_long>(y.size()));
    const tv_long k = static_cast<tv_long>(sx >= sy ? y.size() : x.size());
    return literal_combination(pool, k, sx >= sy ? sy : sx);
}

TEST(RandomITest, CountsBySumsMatchTheWrittenRecursion) {
    // Values the count by sums takes (multiples of 1/2, integers up to 1e6,
    // ±0, a few with 12 fractional bits) and some it leaves to the
    // enumeration; ties throughout.
    std::mt19937 gen(19);
    std::uniform_int_distribution<int> small(-6, 6), coin(0, 5);
    for (int trial = 0; trial < 400; ++trial) {
        const int m = 1 + trial % 9, n = 1 + (trial / 9) % 8;
        std::vector<double> x(m), y(n);
        for (auto* v : {&x, &y}) {
            for (double& e : *v) {
                const int kind = (trial / 72 + coin(gen)) % 6;
                e = kind == 0   ? 0.5 * small(gen)
                    : kind == 1 ? 250000.0 * small(gen)
                    : kind == 2 ? (coin(gen) < 3 ? 0.0 : -0.0)
                    : kind == 3 ? std::ldexp(small(gen), -12)
                    : kind == 4 ? small(gen)
                                : 0.1 * small(gen);
            }
        }
        double p = -1.0;
        const double count = RandomITest(x.data(), m, y.data(), n, &p);
        EXPECT_BITS(count, literal_random_i_test_count(x, y)) << "trial " << trial;
    }
}

TEST(WilcoxonExact, LargeSamplesCountedBySumsMatchR) {
    // R: pwilcox(190, 20, 20) = 0.39970359358084856, from
    //    sum(round(dwilcox(0:190, 20, 20) * choose(40, 20))) = 55097752932
    //    subsets; x the odd and y the even numbers to 40 (rank sums 400, 420).
    std::vector<double> x(20), y(20);
    for (int i = 0; i < 20; ++i) x[i] = 2 * i + 1, y[i] = 2 * i + 2;
    double p = -1.0;
    EXPECT_BITS(WilcoxonExact(x.data(), 20, y.data(), 20, &p), 55097752932.0);
    EXPECT_TRUE(within(p, 0.39970359358084856, rel(kSplitShareRel)));
    // R: pwilcox(1225, 50, 50) = 0.43323587619920978 of choose(100, 50)
    //    splits, a count of 4.3709750055113379e28: beyond 2^53, so rounded.
    std::vector<double> u(50), v(50);
    for (int i = 0; i < 50; ++i) u[i] = 2 * i + 1, v[i] = 2 * i + 2;
    const double count = WilcoxonExact(u.data(), 50, v.data(), 50, &p);
    EXPECT_TRUE(within(count, 4.3709750055113379e28, rel(1e-12)));
    EXPECT_TRUE(within(p, 0.43323587619920978, rel(1e-12)));
}

TEST(WilcoxonExact, TailsMatchR) {
    // R: x <- c(1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06)
    //    y <- c(0.88, 0.65, 0.60, 2.05, 1.06, 1.29, 1.08, 3.14, 1.33, 0.51)
    //    rank sums 94 (x) and 77 (y): the reference is y, k = 10, s = 77;
    //    pwilcox(77 - 55, 10, 8) = 0.060994560994560992, times choose(18, 8)
    //    = 2669 subsets; wilcox.test(x, y, exact = TRUE, alternative =
    //    "greater")$p.value is the same 0.0609945...; mean x above mean y
    //    folds to 1 - p0.
    const double x[] = {1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06};
    const double y[] = {0.88, 0.65, 0.60, 2.05, 1.06, 1.29, 1.08, 3.14, 1.33, 0.51};
    double p = -1.0;
    EXPECT_BITS(WilcoxonExact(x, 8, y, 10, &p), 2669.0);
    EXPECT_TRUE(within(p, 1.0 - 0.060994560994560992, rel(kSplitShareRel)));
    // R: wilcox.test(c(1.1, 2.3, 0.7, 3.9), c(4.2, 5.5, 3.1, 6.8, 7.0), exact = TRUE,
    //    alternative = "less")$p.value = 0.015873015873015872 (2 of 126 splits).
    const double x2[] = {1.1, 2.3, 0.7, 3.9}, y2[] = {4.2, 5.5, 3.1, 6.8, 7.0};
    EXPECT_BITS(WilcoxonExact(x2, 4, y2, 5, &p), 2.0);
    EXPECT_TRUE(within(p, 0.015873015873015872, rel(kSplitShareRel)));
}

TEST(WilcoxonExact, TiedValuesUseMidRanksAndTiedSumsCount) {
    // x = (1, 2, 2), y = (2, 3): mid-ranks 1, 3, 3 and 3, 5; rank sums 7 < 8,
    // so the reference is x with k = 3, s = 7.  The subsets {1, 3, 3} of the
    // three tied positions sum to exactly 7: count 3 of 10, p = 0.3.
    const double x[] = {1, 2, 2}, y[] = {2, 3};
    double p = -1.0;
    EXPECT_BITS(WilcoxonExact(x, 3, y, 2, &p), 3.0);
    EXPECT_TRUE(within(p, 0.3, ulps(8)));
}

// ---- RandomTest, WilcoxonSignedExact ----

TEST(RandomTest, EnumeratedTailsAndDegenerateSums) {
    double p = -1.0;
    // n = 3, all differences positive: only the observed pattern reaches S.
    const double x3[] = {0, 0, 0}, y3[] = {1, 2, 4};
    EXPECT_BITS(RandomTest(x3, 3, y3, &p), 1.0);
    EXPECT_BITS(p, 0.125);
    // d = (1, -1): S = 0 writes 0.5; the count of T >= 0 is still 3 of 4.
    const double x2[] = {0, 1}, y2[] = {1, 0};
    EXPECT_BITS(RandomTest(x2, 2, y2, &p), 3.0);
    EXPECT_BITS(p, 0.5);
    // Differences that are signed ranks: T >= S is W+ >= w, R's signed-rank
    // tail.  R: d <- c(3, -1, 5, 4, -2, 7, 6, -8, 9, 10, 11, -12); W+ = 55;
    //    psignrank(54, 12, lower.tail = FALSE) = 0.1166992187500001 = 478 / 4096.
    const double d[] = {3, -1, 5, 4, -2, 7, 6, -8, 9, 10, 11, -12};
    const double zero[12] = {};
    EXPECT_BITS(RandomTest(zero, 12, d, &p), 478.0);
    EXPECT_BITS(p, 478.0 / 4096.0);
    EXPECT_TRUE(within(p, 0.1166992187500001, rel(1e-14)));  // R's sum carries 7 ulps
}

TEST(RandomTest, CountsMatchTheWrittenPatternLoop) {
    // Tied multiples of 1/2 (zero differences among them), counted by sums,
    // and real values, enumerated; then integers with ±0 and large ones.
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> small(-4, 4);
    for (int trial = 0; trial < 120; ++trial) {
        const int n = 1 + trial % 13;
        std::vector<double> x = random_values(gen, n, trial % 2 == 0);
        std::vector<double> y = random_values(gen, n, trial % 2 == 0);
        if (trial >= 40) {
            for (int j = 0; j < n; ++j) {
                x[j] = trial % 3 == 0 ? -0.0 : small(gen) * (trial % 5 == 0 ? 1e6 : 1.0);
                y[j] = small(gen) * (trial % 5 == 0 ? 1e6 : 1.0);
            }
        }
        double p = -1.0;
        const double count = RandomTest(x.data(), n, y.data(), &p);
        EXPECT_BITS(count, literal_random_test_count(x, y)) << "trial " << trial;
    }
}

TEST(RandomTest, SizesOutsideThirtyTwoBitsAreGuarded) {
    std::vector<double> x(31, 0.0), y(31, 1.0), tenths(31);
    for (int j = 0; j < 31; ++j) tenths[j] = 0.1 * (j + 1);
    double p = -1.0;
    EXPECT_BITS(RandomTest(x.data(), 0, y.data(), &p), 0.0);
    EXPECT_BITS(p, 0.5);
    // 2^31 patterns of differences that are not counted by sums: NaN.
    EXPECT_TRUE(std::isnan(RandomTest(x.data(), 31, tenths.data(), &p)));
    EXPECT_TRUE(std::isnan(p));
    // Integer differences are counted by sums: only the observed pattern.
    EXPECT_BITS(RandomTest(x.data(), 31, y.data(), &p), 1.0);
    EXPECT_BITS(p, std::ldexp(1.0, -31));
    EXPECT_BITS(WilcoxonSignedExact(x.data(), 31, y.data(), &p), 1.0);
    EXPECT_BITS(p, std::ldexp(1.0, -31));
    // R: d <- (1:40) * rep(c(1, 1, -1, 1), 10); W+ = 610;
    //    psignrank(609, 40, lower.tail = FALSE) = 0.003185872325047967,
    //    3502903666 of the 2^40 patterns.
    std::vector<double> zero(40, 0.0), d(40);
    for (int j = 0; j < 40; ++j) d[j] = (j % 4 == 2 ? -1.0 : 1.0) * (j + 1);
    EXPECT_BITS(RandomTest(zero.data(), 40, d.data(), &p), 3502903666.0);
    EXPECT_BITS(p, 3502903666.0 / std::ldexp(1.0, 40));
    EXPECT_TRUE(within(p, 0.003185872325047967, rel(1e-13)));
    p = -1.0;
    EXPECT_BITS(WilcoxonSignedExact(x.data(), -4, y.data(), &p), 0.0);
    EXPECT_BITS(p, 0.5);
}

TEST(WilcoxonSignedExact, FlipsSignsOnDifferencesOfThePooledRanks) {
    double p = -1.0;
    // x = (1, 2, 3), y = (4, 5, 6): pooled ranks 1 2 3 | 4 5 6, d = (3, 3, 3).
    const double x[] = {1, 2, 3}, y[] = {4, 5, 6};
    EXPECT_BITS(WilcoxonSignedExact(x, 3, y, &p), 1.0);
    EXPECT_BITS(p, 0.125);
    // x = (1, 4), y = (2, 3): pooled ranks 1 4 | 2 3, d = (1, -1), S = 0.
    const double u[] = {1, 4}, v[] = {2, 3};
    EXPECT_BITS(WilcoxonSignedExact(u, 2, v, &p), 3.0);
    EXPECT_BITS(p, 0.5);
    // Ties share a mid-rank: x = (1, 2), y = (2, 5): ranks 1 2.5 | 2.5 4,
    // d = (1.5, 1.5): only the observed pattern reaches S = 3.
    const double s[] = {1, 2}, t[] = {2, 5};
    EXPECT_BITS(WilcoxonSignedExact(s, 2, t, &p), 1.0);
    EXPECT_BITS(p, 0.25);
}

// ---- SignTest ----

TEST(SignTest, UpperBinomialTailOverTheUntiedPairs) {
    // 14 pairs: 9 with y > x, 3 with y < x, 2 tied: k = 9 of t = 12.
    // R: binom.test(9, 12, alternative = "greater")$p.value = 0.072998046875000042.
    double x[14], yy[14];
    for (int i = 0; i < 14; ++i) {
        x[i] = i + 1;
        yy[i] = i < 9 ? x[i] + 1.0 : i < 12 ? x[i] - 0.5 : x[i];
    }
    double p = -1.0;
    EXPECT_BITS(SignTest(x, 14, yy, &p), 9.0);
    EXPECT_TRUE(within(p, 0.072998046875000042, rel(1e-9)));
    // Every pair tied: k = 0 with 0 trials, P(X >= 0) = 1.
    EXPECT_BITS(SignTest(x, 14, x, &p), 0.0);
    EXPECT_BITS(p, 1.0);
    // n = 0 reads nothing.
    EXPECT_BITS(SignTest(nullptr, 0, nullptr, &p), 0.0);
    EXPECT_BITS(p, 1.0);
}

// ---- McNemarExact ----

double literal_mcnemar_exact(double b, double c, double* p) {
    const double p0 = McNemarDistribution(b, c);
    if (b + c == 0.0) {
        *p = 0.5;
        return 0.0;
    }
    double sge = 0.0, sle = 0.0;
    for (double k = 0.0; k <= b + c; k += 1.0) {
        const double pk = McNemarDistribution(k, b + c - k);
        if (pk >= p0) sge += pk;
        if (pk <= p0) sle += pk;
    }
    *p = (sle <= sge ? sle : sge) / 2.0;
    return (b - c) * (b - c) / (b + c);
}

TEST(McNemarExact, HalfTheSmallerSumMatchesRsBinomTest) {
    // R: binom.test(b, b + c)$p.value, the sum of the splits no more probable
    // than the observed one (Sle); here Sle < Sge, so p = Sle / 2.
    struct Row {
        double b, c, two_sided;
    };
    const Row rows[] = {{12, 3, 0.035156250000000014}, {2, 9, 0.065429687500000042}, {20, 11, 0.14961278438568104}};
    for (const Row& r : rows) {
        double p = -1.0;
        EXPECT_BITS(McNemarExact(r.b, r.c, &p), (r.b - r.c) * (r.b - r.c) / (r.b + r.c));
        EXPECT_TRUE(within(p, r.two_sided / 2.0, rel(1e-9))) << r.b;
    }
    // b = c = 5: P0 = 252/1024 is the largest split, Sge = P0, p = 126/1024.
    double p = -1.0;
    EXPECT_BITS(McNemarExact(5, 5, &p), 0.0);
    EXPECT_TRUE(within(p, 126.0 / 1024.0, rel(1e-9)));
}

TEST(McNemarExact, SameBitsAsTheWrittenLoopOverMcNemarDistribution) {
    const double pairs[][2] = {{0, 1}, {1, 0}, {3, 3}, {12, 3}, {2, 9}, {40, 17}, {7.5, 2.25}, {0.5, 0.25}, {150, 161}};
    for (const auto& bc : pairs) {
        double p = -1.0, p_lit = -2.0;
        EXPECT_BITS(McNemarExact(bc[0], bc[1], &p), literal_mcnemar_exact(bc[0], bc[1], &p_lit));
        EXPECT_BITS(p, p_lit) << bc[0] << " " << bc[1];
    }
}

TEST(McNemarExact, DegenerateAndOutOfDomainCounts) {
    struct Row {
        const char* what;
        double b, c, p;
    };
    const Row rows[] = {
        {"no discordant pairs", 0, 0, 0.5}, {"negative count", -1, 4, kNaN}, {"NaN count", kNaN, 4, kNaN},
        {"infinite count", kInf, 4, kNaN}, {"above 2^24 pairs", 16777216, 1, kNaN},
    };
    for (const Row& r : rows) {
        double p = -1.0;
        McNemarExact(r.b, r.c, &p);
        EXPECT_BITS(p, r.p) << r.what;
    }
    double p = -1.0;
    EXPECT_BITS(McNemarExact(0, 0, &p), 0.0);
}

// ---- WaldWolfowitzExact ----

TEST(WaldWolfowitzExact, RunsAndTheirDistribution) {
    // P(R <= r) by enumerating the arrangements in R:
    //   cdf <- function(m, n, r) { N <- m + n; cmb <- combn(N, m); mean(apply(cmb, 2,
    //     function(k) { lab <- rep(2, N); lab[k] <- 1; 1 + sum(diff(lab) != 0) <= r })) }
    //   cdf(3, 3, 2) = 0.1, cdf(4, 5, 3) = 0.071428571428571425, cdf(4, 5, 5) = 0.5.
    struct Row {
        std::vector<double> x, y;
        double runs, p;
    };
    const Row rows[] = {
        {{1, 2, 3}, {4, 5, 6}, 2, 0.1},
        {{1, 3, 5}, {2, 4, 6}, 6, 1.0},
        {{1, 2, 8, 9}, {3, 4, 5, 6, 7}, 3, 0.071428571428571425},
        {{9, 1, 5, 2}, {3, 4, 6, 7, 8}, 5, 0.5},
    };
    for (const Row& r : rows) {
        double p = -1.0;
        const double runs = WaldWolfowitzExact(r.x.data(), static_cast<tv_long>(r.x.size()), r.y.data(),
                                               static_cast<tv_long>(r.y.size()), &p);
        EXPECT_BITS(runs, r.runs);
        EXPECT_TRUE(within(p, r.p, rel(1e-9))) << r.runs;
    }
}

TEST(WaldWolfowitzExact, EmptyAndBadSizes) {
    const double x[] = {1, 2, 3};
    double p = -1.0;
    // One sample empty: a single run, P(R <= 1) = 0.
    EXPECT_BITS(WaldWolfowitzExact(x, 3, nullptr, 0, &p), 1.0);
    EXPECT_BITS(p, 0.0);
    EXPECT_TRUE(std::isnan(WaldWolfowitzExact(x, -1, x, 3, &p)));
    EXPECT_TRUE(std::isnan(p));
    EXPECT_TRUE(std::isnan(WaldWolfowitzExact(x, 2147483647, x, 3, &p)));
}

}  // namespace
