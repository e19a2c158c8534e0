// Two-sample rank tests for location and the Hodges-Lehmann estimate.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using tvtest::abs_tol;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// Two samples with ties inside each (1.62 in x; 1.06 and 1.29 in y).
const std::vector<double> kX = {1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30, 1.62};
const std::vector<double> kY = {0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.06, 3.14, 1.29};

// Reference values from R 4.2 with x <- kX, y <- kY, m = 10, n = 9, N = 19,
// r <- rank(c(x, y)), tt <- table(c(x, y)), T <- sum(tt^3 - tt), options(digits = 17):
//   U  <- wilcox.test(x, y, exact = FALSE, correct = FALSE)$statistic      65 (pairs with x > y)
//   pnorm((U - m*n/2)/sqrt(m*n*(N+1)/12))                                   0.94876478257012531
//   W  <- sum(r[1:m])                                                        120
//   V  <- m*n/12*((N+1) - T/N/(N-1)); pnorm((W - m*(N+1)/2)/sqrt(V))          0.94899078660225411
//   pnorm((W + 0.5 - m*(N+1)/2)/sqrt(V))                                      0.95313332655505012
//   van der Waerden: S <- sum(qnorm(r[1:m]/(N+1))); Q <- sum(qnorm((1:N)/(N+1))^2);
//     pnorm(S/sqrt(n*(m*Q/N)/(N-1)))                                         2.5099175630891182, 0.90309997965355215
//   Savage: s[order(c(x, y))] <- cumsum(1/(N:1)); S <- sum(s[1:m]);
//     pnorm((S - m)/sqrt(m*n*(1 - sum(1/(1:N))/N)/(N-1)))                    11.596971032923046, 0.78580246102737261
//   Mood-Brown: cnt <- sum(r[1:m] > (N+1)/2); pnorm((cnt - m/2)/sqrt(m*n/4/(N-1)))   7, 0.96318086493984867
// The library uses 0.0833333333 for 1/12, so the probabilities agree to about
// 1e-9; the normal scores come from a bisection with tolerance 1e-6.
TEST(RankLocationTests, AgreeWithR) {
    const tv_long m = 10, n = 9;
    double p = -1;
    EXPECT_BITS(MannWhitneyTest(kX.data(), m, kY.data(), n, &p), 65.0);
    EXPECT_TRUE(within(p, 0.94876478257012531, rel(1e-8)));
    EXPECT_BITS(WilcoxonTest(kX.data(), m, kY.data(), n, &p, 1, 0), 120.0);
    EXPECT_TRUE(within(p, 0.94899078660225411, rel(1e-8)));
    EXPECT_BITS(WilcoxonTest(kX.data(), m, kY.data(), n, &p, 1, 1), 120.0);
    EXPECT_TRUE(within(p, 0.95313332655505012, rel(1e-8)));
    EXPECT_BITS(WilcoxonTest(kX.data(), m, kY.data(), n, &p, 0, 0), 120.0);
    EXPECT_TRUE(within(p, 0.94876478257012531, rel(1e-8)));
    EXPECT_TRUE(within(VanDerWaerdenTest(kX.data(), m, kY.data(), n, &p), 2.5099175630891182, abs_tol(1e-5)));
    EXPECT_TRUE(within(p, 0.90309997965355215, abs_tol(1e-6)));
    EXPECT_TRUE(within(SavageTest(kX.data(), m, kY.data(), n, &p), 11.596971032923046, ulps(8)));
    EXPECT_TRUE(within(p, 0.78580246102737261, rel(1e-9)));
    EXPECT_BITS(MoodBrownTest(kX.data(), m, kY.data(), n, &p), 7.0);
    EXPECT_TRUE(within(p, 0.96318086493984867, rel(1e-9)));
}

// R: d <- xs - ys; d <- d[abs(d) > 1e-6]; V <- wilcox.test(d, exact = FALSE)$statistic;
//    ta <- table(abs(d)); pnorm((V - 9*10/4)/sqrt(9*10*19/24 - sum(ta^3 - ta)/48))
//    40, 0.98092414491329238 (the last pair, 1.40 - 1.40, is dropped)
TEST(RankLocationTests, SignedRankDropsZeroDifferences) {
    const std::vector<double> xs = {1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30, 1.40};
    const std::vector<double> ys = {0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.06, 3.14, 1.29, 1.40};
    double p = -1;
    EXPECT_BITS(WilcoxonSignedTest(xs.data(), 10, ys.data(), &p, 1), 40.0);
    EXPECT_TRUE(within(p, 0.98092414491329238, rel(1e-8)));
}

TEST(RankLocationTests, SmallAndDegenerateSamples) {
    const std::vector<double> x = {1, 2}, y = {3, 4, 5};
    double p = -1;
    EXPECT_BITS(MannWhitneyTest(x.data(), 2, y.data(), 3, &p), 0.0);
    const double sd = std::sqrt(((2 * 0.0833333333) * 3) * 6);
    EXPECT_BITS(p, NormalDistribution(-3 / sd));
    EXPECT_NEAR(p, 0.0416, 1e-3);
    EXPECT_BITS(WilcoxonTest(x.data(), 2, y.data(), 3, &p, 0, 0), 3.0);
    EXPECT_BITS(p, NormalDistribution(-3 / sd));
    EXPECT_BITS(WilcoxonTest(x.data(), 2, y.data(), 3, &p, 0, 1), 3.0);
    EXPECT_BITS(p, NormalDistribution(-2.5 / sd));
    EXPECT_BITS(MannWhitneyTest(y.data(), 3, x.data(), 2, &p), 6.0);  // x entirely above y: U = m*n

    // All values equal.
    const std::vector<double> same(5, 1.5);
    p = -1;
    EXPECT_BITS(MannWhitneyTest(same.data(), 2, same.data(), 3, &p), 3.0);
    EXPECT_BITS(p, 0.5);
    EXPECT_BITS(VanDerWaerdenTest(same.data(), 2, same.data(), 3, &p), 0.0);
    EXPECT_BITS(p, 0.5);
    EXPECT_BITS(MoodBrownTest(same.data(), 2, same.data(), 3, &p), 0.0);
    p = -1;
    EXPECT_BITS(WilcoxonTest(same.data(), 2, same.data(), 3, &p, 1, 0), 0.5);
    EXPECT_BITS(p, -1.0);  // variance not positive: p untouched
    EXPECT_BITS(WilcoxonTest(same.data(), 2, same.data(), 3, &p, 0, 0), 6.0);

    // Savage: swapping samples of unequal size gives the same S and p.
    double p1 = -1, p2 = -1;
    EXPECT_BITS(SavageTest(kX.data(), 10, kY.data(), 4, &p1), SavageTest(kY.data(), 4, kX.data(), 10, &p2));
    EXPECT_BITS(p1, p2);

    // Mood-Brown with odd N: the middle rank does not count and the variance divides by N - 1.
    const std::vector<double> odd_x = {3, 4}, odd_y = {1, 2, 5};
    EXPECT_BITS(MoodBrownTest(odd_x.data(), 2, odd_y.data(), 3, &p), 1.0);
    EXPECT_BITS(p, NormalDistribution(0 / std::sqrt(((0.25 * 2) * 3) / 4)));
}

// The median test through Fisher's exact test of the table of values above the
// pooled median.  x = (5..8), y = (1..4): the table (4, 0, 0, 4) is the least
// probable of its margins, 1/choose(8, 4), and its mirror is as probable and
// left out, so ppos = 1/70 and pneg = 0; x lies above y, so p = ppos.
TEST(RankLocationTests, MedianTestThroughFishersTable) {
    const std::vector<double> hi = {5, 6, 7, 8}, lo = {1, 2, 3, 4};
    double p = -1;
    EXPECT_BITS(MedianTest(hi.data(), 4, lo.data(), 4, &p), Wald(4, 0, 0, 4));
    EXPECT_TRUE(within(p, 1.0 / 70, rel(1e-12)));
    EXPECT_BITS(MedianTest(lo.data(), 4, hi.data(), 4, &p), Wald(0, 4, 4, 0));
    EXPECT_TRUE(within(p, 1.0 / 70, rel(1e-12)));  // now pneg holds the observed table
    // All values equal: nothing lies above the median, the medians are equal,
    // so pneg is chosen, and it is 0.
    const std::vector<double> same(5, 2.0);
    p = -1;
    EXPECT_BITS(MedianTest(same.data(), 2, same.data(), 3, &p), 0.0);
    EXPECT_BITS(p, 0.0);
    // The samples are only read.
    const std::vector<double> before = kX;
    MedianTest(kX.data(), 10, kY.data(), 9, &p);
    EXPECT_EQ(kX, before);
}

// An empty sample, or no pair left after dropping the zero differences, makes
// the standardisation 0/0 (Mann-Whitney, signed rank: p is NaN) or a nonzero
// value over 0 (Mood-Brown: p is 0 or 1); the tests return either way.  A NaN
// in the data keeps its own rank.
TEST(RankLocationTests, EmptySamplesAndNaN) {
    const std::vector<double> x = {1, 2, 3};
    double p = 0;
    EXPECT_BITS(MannWhitneyTest(x.data(), 3, x.data(), 0, &p), 0.0);
    EXPECT_TRUE(std::isnan(p));
    MoodBrownTest(x.data(), 3, x.data(), 0, &p);
    EXPECT_BITS(p, 0.0);  // count 1 against a mean of 1.5, over a zero variance
    p = 0;
    EXPECT_BITS(WilcoxonSignedTest(x.data(), 3, x.data(), &p, 1), 0.0);
    EXPECT_TRUE(std::isnan(p));
    const std::vector<double> with_nan = {1, kNaN, 3}, y = {2, 4};
    p = -1;
    const double u = MannWhitneyTest(with_nan.data(), 3, y.data(), 2, &p);
    EXPECT_TRUE(std::isfinite(u));
    EXPECT_GE(p, 0.0);
    EXPECT_LE(p, 1.0);
}

// m*n beyond 32 bits: the count of pairs enters U as a double, so x entirely
// above y still gives U = m*n (a 32-bit product would wrap to a negative count).
TEST(RankLocationTests, MannWhitneyCountsPairsBeyondThirtyTwoBits) {
    const tv_long m = 50000, n = 50000;
    std::vector<double> x(m), y(n);
    for (tv_long i = 0; i < m; ++i) x[i] = 1e6 + i;
    for (tv_long j = 0; j < n; ++j) y[j] = j;
    double p = -1;
    EXPECT_BITS(MannWhitneyTest(x.data(), m, y.data(), n, &p), 2.5e9);
    EXPECT_GT(p, 0.999);
    EXPECT_BITS(MannWhitneyTest(x.data(), y.data(), m, n), 2.5e9);
}

// R: d <- sort(outer(x, y, "-")); K <- 90; k <- max(trunc(K %/% 2 - qnorm(0.975)*sqrt(20*10*9/12)), 1)
//    median(d), d[k], d[K - k + 1]: 0.56000000000000005, -0.36999999999999988, 1.0329999999999999 (k = 20)
TEST(RankLocationTests, HodgesLehmannEstimateAndInterval) {
    double est = kNaN, lo = kNaN, hi = kNaN;
    MedianDifference(kX.data(), 10, kY.data(), 9, 0.95, &est, &lo, &hi);
    EXPECT_BITS(est, 0.56000000000000005);
    EXPECT_BITS(lo, -0.36999999999999988);
    EXPECT_BITS(hi, 1.0329999999999999);

    const std::vector<double> x = {1, 2, 3}, y = {0};
    MedianDifference(x.data(), 3, y.data(), 1, 0.0, &est, &lo, &hi);
    EXPECT_BITS(est, 2.0);
    EXPECT_BITS(lo, 1.0);
    EXPECT_BITS(hi, 3.0);

    // Outside the domain: an empty sample or m*n beyond 32 bits writes NaN
    // without allocating; a negative level cannot index past the differences.
    for (tv_long n : {0, -1}) {
        est = lo = hi = 0;
        MedianDifference(x.data(), 3, y.data(), n, 0.95, &est, &lo, &hi);
        EXPECT_TRUE(std::isnan(est) && std::isnan(lo) && std::isnan(hi));
    }
    est = 0;
    MedianDifference(x.data(), 65536, y.data(), 65536, 0.95, &est, &lo, &hi);
    EXPECT_TRUE(std::isnan(est));
    // With one difference a level near -1 asks for k = 2 of K = 1.
    const std::vector<double> one = {1};
    MedianDifference(one.data(), 1, y.data(), 1, -0.9999999, &est, &lo, &hi);
    EXPECT_BITS(lo, 1.0);
    EXPECT_BITS(hi, 1.0);
    EXPECT_BITS(est, 1.0);
}

}  // namespace

// The whole road of a request as a caller takes it: load the library, bind
// MannWhitneyTest by name (and by its stdcall alias in tavrel32), call it.

namespace {

using MannWhitneyFn = double(TV_STD*)(const double*, tv_long, const double*, tv_long, double*);

TEST(RankLocationTests, MannWhitneyBoundByNameFromTheLoadedLibrary) {
    std::vector<const char*> names = {"MannWhitneyTest"};
#if defined(_WIN32)
    HMODULE lib = LoadLibraryA(TAVREL_DLL_NAME);
    ASSERT_NE(lib, nullptr);
    if (sizeof(void*) == 4) names.push_back("MannWhitneyTest@20");
    auto bind = [&](const char* name) { return reinterpret_cast<MannWhitneyFn>(reinterpret_cast<void*>(GetProcAddress(lib, name))); };
#else
    void* lib = dlopen(TAVREL_DLL_NAME, RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    auto bind = [&](const char* name) { return reinterpret_cast<MannWhitneyFn>(dlsym(lib, name)); };
#endif
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MannWhitneyFn mw = bind(name);
        ASSERT_NE(mw, nullptr);
        double p = -1;
        // U and p as in AgreesWithR: R's wilcox.test statistic W is this U.
        EXPECT_BITS(mw(kX.data(), 10, kY.data(), 9, &p), 65.0);
        EXPECT_TRUE(within(p, 0.94876478257012531, rel(1e-8)));
    }
#if defined(_WIN32)
    FreeLibrary(lib);
#else
    dlclose(lib);
#endif
}

}  // namespace
