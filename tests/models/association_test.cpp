// Distances, binary and two-group coefficients, rank correlations, Fechner's
// sign correlation and the point-biserial correlation.
//
// Kendall counts its score S in O(n log n); the literal pair loop over the
// SortArrayCommon order is kept here and the routine must agree with it bit
// for bit on random data with ties, NaN and signed zeros.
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
using tvtest::ulps;
using tvtest::within;

using Vec = std::vector<double>;

constexpr double kSentinel = -777.25;

tv_long len(const Vec& v) { return static_cast<tv_long>(v.size()); }

// Exact for 0, else within that many units in the last place.
tvtest::Tolerance tolerance(double tol_ulps) { return tol_ulps == 0 ? tvtest::exact() : ulps(tol_ulps); }

// ---- binary coefficients ----

struct BinaryCase {
    const char* name;
    Vec x, y;
    double jaccard, rao, yule, bravais, tetra, tetra_var;
    double tol_ulps;  // for the coefficients that R gave (0: all exact)
};

// The 12-position fixture has cells a = 5, b = 2, c = 1, d = 4.  Reference
// values from R 4.x:
//   a <- c(1,1,0,1,0,0,1,1,0,1,0,1); b <- c(1,0,0,1,1,0,1,1,0,0,0,1)
//   print(cor(a, b), digits = 17)                          # phi 0.50709255283710986
//   psi <- 10^(pi/4); print((psi-1)/(psi+1), digits = 17)  # 0.71834793376355588
//   w <- (pi/2)*psi/(1+psi)^2; print(w^2*(1/5+1/2+1/1+1/4), digits = 17)  # 0.07043726363824325
// The mixed fixture has a = b = c = d = 1 (the 2.0 lands in d), psi = 1 and
// the variance (pi/8)^2 * 4 = pi^2/16: print(pi^2/16, digits = 17) 0.61685027506808487.
const std::vector<BinaryCase> kBinaryCases = {
    {"all zero", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0, 1, 0, 0},
    {"a = b = c = d = 1 with a 2.0", {1, 1, 0, 2}, {1, 0, 1, 1}, 1.0 / 3, 0.25, 0, 0, 0, 0.61685027506808487, 2},
    {"R fixture", {1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1}, {1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1}, 5.0 / 8,
     5.0 / 12, 18.0 / 22, 0.50709255283710986, 0.71834793376355588, 0.07043726363824325, 8},
    // NaN, infinity and 0.5 land in d: a = 1, b = c = 0, d = 4.  Tetra is 1
    // because b == 0 is tested before a and d.
    {"NaN, Inf, 0.5 in d", {1, kNaN, 1, 0, 0.5}, {1, 1, kNaN, 0, kInf}, 1, 0.2, 1, 1, 1, 0, 0},
    // a = 0 with b and c filled: Tetra -1, Yule -1.
    {"empty a", {1, 0, 0}, {0, 1, 0}, 0, 0, -1, -0.5, -1, 0, 0},
    // No data: every guard returns its value.
    {"n = 0", {}, {}, 0, 0, 0, 0, 1, 0, 0},
};

TEST(BinaryCoefficients, Table) {
    for (const auto& c : kBinaryCases) {
        SCOPED_TRACE(c.name);
        Vec x = c.x, y = c.y;
        const tv_long n = len(x);
        const auto tol = tolerance(c.tol_ulps);
        EXPECT_BITS(Jaccard(x.data(), y.data(), n), c.jaccard);
        EXPECT_BITS(Rao(x.data(), y.data(), n), c.rao);
        EXPECT_BITS(Yule(x.data(), y.data(), n), c.yule);
        EXPECT_TRUE(within(Bravais(x.data(), y.data(), n), c.bravais, tol));
        EXPECT_TRUE(within(Tetra(x.data(), y.data(), n), c.tetra, tol));
        EXPECT_TRUE(within(TetraVariance(x.data(), y.data(), n), c.tetra_var, tol));
    }
}

TEST(BinaryCoefficients, NegativeCountReadsNothing) {
    EXPECT_BITS(Jaccard(nullptr, nullptr, -3), 0.0);
    EXPECT_BITS(Rao(static_cast<double*>(nullptr), static_cast<double*>(nullptr), -3), 0.0);
    EXPECT_BITS(Yule(nullptr, nullptr, -3), 0.0);
    EXPECT_BITS(Bravais(nullptr, nullptr, -3), 0.0);
    EXPECT_BITS(Tetra(nullptr, nullptr, -3), 1.0);
    EXPECT_BITS(TetraVariance(nullptr, nullptr, -3), 0.0);
}

// ---- distances ----

TEST(Sup, Table) {
    struct Case {
        Vec x, y;
        double expected;
    };
    const std::vector<Case> cases = {
        {{1, -3}, {0, 0}, 3},
        {{}, {}, 0},
        {{kNaN, 2}, {0, 0.5}, 1.5},  // a NaN difference never replaces the maximum
        {{kNaN, kNaN}, {1, 2}, 0},
        {{kNaN, 1}, {kInf, kInf}, kInf},
        {{-0.0}, {0.0}, 0},
    };
    for (const auto& c : cases) EXPECT_BITS(Sup(c.x.data(), c.y.data(), len(c.x)), c.expected);
    EXPECT_BITS(Sup(nullptr, nullptr, -1), 0.0);
}

TEST(Mahalanobis, IdentityGivesEuclideanAndLeavesTheDifference) {
    Guarded<double> x({4.0, -1.0, 2.5}, kSentinel), y({1.0, 3.0, 0.5}, kSentinel);
    const Vec W = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_BITS(Mahalanobis(x.data(), y.data(), W.data(), 3), std::sqrt(9.0 + 16.0 + 4.0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_BITS(x[i], (Vec{3, -4, 2})[i]);
        EXPECT_BITS(y[i], (Vec{3, -4, 2})[i]);
    }
    EXPECT_TRUE(x.intact() && y.intact());
}

// A non-symmetric W shows that y = W' dv, W read row after row.
// dv = (1, 2); W rows (1, 3) and (0, 2) (column-major: W = [[1, 0], [3, 2]]):
// y_0 = 1*1 + 2*3 = 7, y_1 = 1*0 + 2*2 = 4, form 1*7 + 2*4 = 15.
TEST(Mahalanobis, ReadsColumnsOfW) {
    Vec x = {3, 2}, y = {2, 0};
    const Vec W = {1, 3, 0, 2};
    EXPECT_BITS(Mahalanobis(x.data(), y.data(), W.data(), 2), std::sqrt(15.0));
    EXPECT_BITS(x[0], 1.0);
    EXPECT_BITS(x[1], 2.0);
    EXPECT_BITS(y[0], 7.0);
    EXPECT_BITS(y[1], 4.0);
}

// R 4.x:
//   W <- matrix(c(2,0.5,0.1,0.5,1.5,-0.3,0.1,-0.3,1),3)
//   print(sqrt(mahalanobis(c(1.5,-0.25,2.0),c(0.5,0.75,-1.0),W,inverted=TRUE)), digits=17)
//   # 3.7282703764614493
TEST(Mahalanobis, AgreesWithR) {
    Vec x = {1.5, -0.25, 2.0}, y = {0.5, 0.75, -1.0};
    const Vec W = {2, 0.5, 0.1, 0.5, 1.5, -0.3, 0.1, -0.3, 1};
    EXPECT_TRUE(within(Mahalanobis(x.data(), y.data(), W.data(), 3), 3.7282703764614493, ulps(2)));
}

TEST(Mahalanobis, DegenerateInput) {
    // p <= 0 gives 0 and touches nothing.
    Guarded<double> x(0, 0.0, kSentinel), y(0, 0.0, kSentinel);
    EXPECT_BITS(Mahalanobis(x.data(), y.data(), nullptr, 0), 0.0);
    EXPECT_BITS(Mahalanobis(x.data(), y.data(), nullptr, -2), 0.0);
    EXPECT_TRUE(x.intact() && y.intact());
    // A negative form is not checked: its square root is NaN.
    Vec a = {1}, b = {0};
    const Vec W = {-1};
    EXPECT_TRUE(std::isnan(Mahalanobis(a.data(), b.data(), W.data(), 1)));
}

// ---- two-group coefficients ----

TEST(Mahalanobis, WeightsBeyond32BitsAreRefused) {
    for (tv_long p : {46341, 65536, 2147483647}) {
        Guarded<double> x(3, 1.0, -77.0), y(3, 2.0, -77.0), W(9, 1.0, -77.0);
        EXPECT_TRUE(std::isnan(Mahalanobis(x.data(), y.data(), W.data(), p))) << p;
        EXPECT_TRUE(x.intact() && y.intact() && W.intact());
        EXPECT_BITS(x[0], 1.0);
    }
}

TEST(TwoGroup, RaoCountsZerosOfXOverBothSizes) {
    Vec x = {0, 1, 0, kNaN};
    EXPECT_BITS(Rao(x.data(), 4, static_cast<double*>(nullptr), 3), 2.0 / 7);  // y is never read
    EXPECT_TRUE(std::isnan(Rao(x.data(), 0, static_cast<double*>(nullptr), 0)));
    Vec z = {0.0, -0.0, 0.0};
    EXPECT_BITS(Rao(z.data(), 3, x.data(), 1), 0.75);  // -0.0 == 0.0
}

TEST(TwoGroup, Bravais) {
    // zx = 2, nzx = 3 (the NaN is non-zero), zy = 3, nzy = 1:
    // (2*1 - 3*3 - 2*9)/sqrt(5*4*5*4) = -25/20.
    Vec x = {0, 0, 1, 2, kNaN}, y = {0, 3, 0, 0};
    EXPECT_BITS(Bravais(x.data(), 5, y.data(), 4), -1.25);
    // No zeros: numerator -2(n1 + n2), product 0.
    Vec u = {1, 2, 3}, v = {4, 5};
    EXPECT_BITS(Bravais(u.data(), 3, v.data(), 2), -kInf);
    // No data at all: 0/0.
    EXPECT_TRUE(std::isnan(Bravais(u.data(), 0, v.data(), 0)));
}

// ---- rank correlations ----

// A pair of samples and the coefficient expected, exactly (tol_ulps = 0) or
// within tol_ulps units in the last place.
struct CorrelationCase {
    const char* name;
    Vec x, y;
    double expected;
    double tol_ulps;
};


tv_long spearman(const Vec& x, const Vec& y, double* rho) {
    return Spearman(x.data(), y.data(), len(x), rho);
}

// R 4.x (no ties, where R's coefficient and this one coincide):
//   u <- c(5.5,2.25,9.0,-1.5,3.75,7.0,0.5,4.0); v <- c(3.0,1.0,8.5,0.25,6.0,5.0,-2.0,2.5)
//   print(cor(u, v, method = "spearman"), digits = 17)   # 0.83333333333333348
//   z <- 1:10; w <- c(2,1,4,3,6,5,8,7,10,9)
//   print(cor(z, w, method = "spearman"), digits = 17)   # 0.93939393939393923
// With ties this coefficient adds the tie terms to D instead of correcting
// the variances, so it differs from R's; (1, 1, 2) against (1, 2, 3) has
// rx = (1.5, 1.5, 3), D = 0.5, Tx = 0.5: rho = 1 - 6*1/3/8 = 0.75.
TEST(Spearman, Table) {
    const std::vector<CorrelationCase> cases = {
        {"R untied", {5.5, 2.25, 9.0, -1.5, 3.75, 7.0, 0.5, 4.0}, {3.0, 1.0, 8.5, 0.25, 6.0, 5.0, -2.0, 2.5},
         0.83333333333333348, 2},
        {"R swaps", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 1, 4, 3, 6, 5, 8, 7, 10, 9}, 0.93939393939393923, 2},
        {"identical", {0.3, -2, 7, 1.5}, {0.3, -2, 7, 1.5}, 1, 0},
        {"reversed", {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, -1, 0},
        {"tie terms added", {1, 1, 2}, {1, 2, 3}, 0.75, 0},
        {"n = 1", {4}, {2}, kNaN, 0},
        {"n = 0", {}, {}, kNaN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double rho = kSentinel;
        EXPECT_EQ(spearman(c.x, c.y, &rho), StatusOk);
        EXPECT_TRUE(within(rho, c.expected, tolerance(c.tol_ulps)));
    }
    double rho = kSentinel;
    EXPECT_EQ(Spearman(nullptr, nullptr, -4, &rho), StatusOk);  // a negative count is an empty sample
    EXPECT_TRUE(std::isnan(rho));
}

// Beyond n = 46340 the factor n^2 - 1 no longer fits 32 bits; it is formed
// in 64 bits, so a reversed sample of 50000 still gives exactly -1
// (6D = 2n(n^2 - 1) with every step exact).
TEST(Spearman, LargeSampleKeepsTheDenominator) {
    const int n = 50000;
    Vec x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i;
        y[i] = n - i;
    }
    double rho = kSentinel;
    ASSERT_EQ(spearman(x, y, &rho), StatusOk);
    EXPECT_BITS(rho, -1.0);
}

// The rank-test idiom spelt out: copy, sort with a permutation, score the
// sorted copy, scatter the scores back to input order.
Vec literal_ranks(const Vec& v, decltype(&SortArrayUp) sort, decltype(&Rank) score, double* ties) {
    const tv_long n = len(v);
    Vec s = v, r(v.size()), out(v.size());
    std::vector<tv_long> idx(v.size());
    sort(s.data(), n, idx.data());
    *ties = score(s.data(), r.data(), n);
    UnSortArray(r.data(), out.data(), n, idx.data());
    return out;
}

// Spearman as written: ascending sort with its permutation, Rank, scatter
// back, D summed in input order, 1 - 6(D + Tx + Ty)/n/(n^2 - 1).
double literal_spearman(const Vec& x, const Vec& y) {
    const tv_long n = len(x);
    double tx = 0, ty = 0;
    const Vec rx = literal_ranks(x, SortArrayUp, Rank, &tx), ry = literal_ranks(y, SortArrayUp, Rank, &ty);
    double d = 0.0;
    for (tv_long i = 0; i < n; ++i) d += (rx[i] - ry[i]) * (rx[i] - ry[i]);
    return 1.0 - 6.0 * (d + tx + ty) / n / static_cast<double>(n * n - 1);
}

// Random samples of 0 to 80 values drawn from a few levels, with NaN and
// signed zeros, so that runs of ties and NaN handling are exercised.
Vec random_sample(std::mt19937_64& rng, int n, int kind) {
    std::uniform_int_distribution<int> level(0, 7);
    std::normal_distribution<double> normal(0.0, 1.0);
    Vec v(n);
    for (double& e : v) {
        const int l = level(rng);
        if (kind == 0) e = normal(rng);
        else if (l == 0) e = kNaN;
        else if (l == 1) e = -0.0;
        else if (l == 2) e = 0.0;
        else e = kind == 1 ? l : normal(rng);
    }
    return v;
}

TEST(Spearman, MatchesLiteralForm) {
    std::mt19937_64 rng(104);
    for (int t = 0; t < 300; ++t) {
        const int n = static_cast<int>(rng() % 81);
        const Vec x = random_sample(rng, n, t % 3), y = random_sample(rng, n, (t / 3) % 3);
        double rho = kSentinel;
        ASSERT_EQ(spearman(x, y, &rho), StatusOk);
        EXPECT_BITS(rho, literal_spearman(x, y));
    }
}

// ---- Kendall ----

// Kendall as written: descending sorts, RankKendall, scatter back,
// SortArrayCommon, S over all pairs i < j, tau = S/sqrt((N0 - Ty)(N0 - Tx)).
struct LiteralKendall {
    Vec rx, ry;
    double tau;
};

LiteralKendall literal_kendall(const Vec& x, const Vec& y) {
    const tv_long n = len(x);
    LiteralKendall k;
    double tx = 0, ty = 0;
    k.rx = literal_ranks(x, SortArrayDown, RankKendall, &tx);
    k.ry = literal_ranks(y, SortArrayDown, RankKendall, &ty);
    SortArrayCommon(k.rx.data(), k.ry.data(), n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i)
        for (tv_long j = i + 1; j < n; ++j) {
            if (k.ry[i] < k.ry[j]) s += 1.0;
            else if (k.ry[i] > k.ry[j]) s -= 1.0;
        }
    const double n0 = (n - 1.0) * (0.5 * n);
    k.tau = s / std::sqrt((n0 - ty) * (n0 - tx));
    return k;
}

// R 4.x (ties only in y, or tied in both at the same positions, where R's
// tau-b and this coefficient coincide):
//   x <- c(0.42,1.87,-0.35,2.91,1.05,-1.22,0.77,3.40,2.15,-0.08,1.63,0.29)
//   y <- c(1.1,2.4,0.3,2.4,1.9,-0.7,1.1,3.8,2.4,0.5,1.6,1.1)
//   print(cor(x, y, method = "kendall"), digits = 17)   # 0.92168050293740589
//   u <- c(5.5,2.25,9.0,-1.5,3.75,7.0,0.5,4.0); v <- c(3.0,1.0,8.5,0.25,6.0,5.0,-2.0,2.5)
//   print(cor(u, v, method = "kendall"), digits = 17)   # 0.7142857142857143
//   x <- c(3.1,1.2,4.4,1.2,5.9,2.6,5.3,5.8,9.7,9.3); y <- c(2.7,1.8,2.8,1.8,4.5,9.0,4.5,2.3,5.3,6.0)
//   print(cor(x, y, method = "kendall"), digits = 17)   # 0.48279051436528797
TEST(Kendall, Table) {
    const std::vector<CorrelationCase> cases = {
        {"R ties in y", {0.42, 1.87, -0.35, 2.91, 1.05, -1.22, 0.77, 3.40, 2.15, -0.08, 1.63, 0.29},
         {1.1, 2.4, 0.3, 2.4, 1.9, -0.7, 1.1, 3.8, 2.4, 0.5, 1.6, 1.1}, 0.92168050293740589, 2},
        {"R untied", {5.5, 2.25, 9.0, -1.5, 3.75, 7.0, 0.5, 4.0}, {3.0, 1.0, 8.5, 0.25, 6.0, 5.0, -2.0, 2.5},
         0.7142857142857143, 2},
        {"R tied in both", {3.1, 1.2, 4.4, 1.2, 5.9, 2.6, 5.3, 5.8, 9.7, 9.3},
         {2.7, 1.8, 2.8, 1.8, 4.5, 9.0, 4.5, 2.3, 5.3, 6.0}, 0.48279051436528797, 2},
        // The pair tied in x counts +1: S = 3, N0 = 3, Tx = 1, so tau exceeds 1.
        {"x-tied pair counts +1", {1, 1, 2}, {1, 2, 3}, 3.0 / std::sqrt(6.0), 0},
        {"reversed", {1, 2, 3, 4}, {8, 6, 4, 2}, -1, 0},
        // Constant x: N0 = Tx, S = 3 over 0.  Both constant: 0/0.
        {"constant x", {2, 2, 2}, {1, 2, 3}, kInf, 0},
        {"both constant", {2, 2, 2}, {5, 5, 5}, kNaN, 0},
        {"n = 1", {4}, {2}, kNaN, 0},
        {"n = 0", {}, {}, kNaN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tol = tolerance(c.tol_ulps);
        double tau = kSentinel;
        EXPECT_EQ(Kendall(c.x.data(), c.y.data(), len(c.x), &tau), StatusOk);
        EXPECT_TRUE(within(tau, c.expected, tol));
        Guarded<double> rx(c.x.size(), kSentinel, kSentinel), ry(c.x.size(), kSentinel, kSentinel);
        tau = kSentinel;
        EXPECT_EQ(KendallCoeff(c.x.data(), c.y.data(), rx.data(), ry.data(), len(c.x), &tau), StatusOk);
        EXPECT_TRUE(within(tau, c.expected, tol));
        EXPECT_TRUE(rx.intact() && ry.intact());
    }
}

// Ranks count from the largest value; the pairs come back ordered by rx,
// ties by ry.  x = (3, 1, 2, 2) ranks (1, 4, 2.5, 2.5); y = (10, 20, 30, 40)
// ranks (4, 3, 2, 1).  Sorted: (1, 4), (2.5, 1), (2.5, 2), (4, 3); S = 0.
TEST(Kendall, CoeffReturnsSortedRankPairs) {
    const Vec x = {3, 1, 2, 2}, y = {10, 20, 30, 40};
    Vec rx(4, kSentinel), ry(4, kSentinel);
    double tau = kSentinel;
    ASSERT_EQ(KendallCoeff(x.data(), y.data(), rx.data(), ry.data(), 4, &tau), StatusOk);
    const Vec want_x = {1, 2.5, 2.5, 4}, want_y = {4, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_BITS(rx[i], want_x[i]);
        EXPECT_BITS(ry[i], want_y[i]);
    }
    EXPECT_BITS(tau, 0.0);
}

TEST(Kendall, NegativeCountWritesNothing) {
    double tau = kSentinel;
    Guarded<double> rx(0, 0.0, kSentinel), ry(0, 0.0, kSentinel);
    EXPECT_EQ(KendallCoeff(nullptr, nullptr, rx.data(), ry.data(), -5, &tau), StatusOk);
    EXPECT_TRUE(std::isnan(tau));
    EXPECT_TRUE(rx.intact() && ry.intact());
}

TEST(Kendall, MatchesLiteralPairLoop) {
    std::mt19937_64 rng(3104);
    for (int t = 0; t < 400; ++t) {
        const int n = t < 390 ? static_cast<int>(rng() % 90) : 1500 + static_cast<int>(rng() % 700);
        const Vec x = random_sample(rng, n, t % 3), y = random_sample(rng, n, (t / 3) % 3);
        const LiteralKendall want = literal_kendall(x, y);
        Vec rx(n), ry(n);
        double tau = kSentinel, tau2 = kSentinel;
        ASSERT_EQ(KendallCoeff(x.data(), y.data(), rx.data(), ry.data(), n, &tau), StatusOk);
        ASSERT_EQ(Kendall(x.data(), y.data(), n, &tau2), StatusOk);
        EXPECT_BITS(tau, want.tau);
        EXPECT_BITS(tau2, want.tau);
        for (int i = 0; i < n; ++i) {
            EXPECT_BITS(rx[i], want.rx[i]);
            EXPECT_BITS(ry[i], want.ry[i]);
        }
    }
}

// ---- Fechner ----

TEST(Fechner, Table) {
    struct Case {
        Vec x, y;
        double expected;
    };
    const std::vector<Case> cases = {
        {{2, 2, 2}, {5, 5, 5}, 1},  // every value equals its mean: all signs -1
        {{1, 2, 3, 4}, {2, 1, 4, 3}, 1},
        {{1, 2, 3, 4}, {4, 3, 2, 1}, -1},
        // means 3.8 and 4.2; signs (-+-+-) and (--++-) agree three times.
        {{1, 5, 2, 8, 3}, {2, 2, 9, 7, 1}, 2.0 * 3 / 5 - 1},
        {{}, {}, kNaN},
    };
    for (const auto& c : cases) EXPECT_BITS(Fechner(c.x.data(), c.y.data(), len(c.x)), c.expected);
    EXPECT_BITS(Fechner(nullptr, nullptr, -2), kNaN);  // a negative count is an empty sample
}

// ---- point-biserial ----

// R 4.x (the point-biserial correlation is Pearson's r with the group indicator):
//   g <- c(1,0,1,1,0,0,1,0,0,1); y <- c(12.1,9.4,11.8,13.5,10.2,9.9,12.7,8.8,10.5,11.1)
//   print(cor(g, y), digits = 17)   # 0.86605356675427692
TEST(Point, AgreesWithR) {
    const Vec g = {1, 0, 1, 1, 0, 0, 1, 0, 0, 1}, y = {12.1, 9.4, 11.8, 13.5, 10.2, 9.9, 12.7, 8.8, 10.5, 11.1};
    double r = kSentinel;
    ASSERT_EQ(Point(g.data(), y.data(), 10, &r), StatusOk);
    EXPECT_TRUE(within(r, 0.86605356675427692, ulps(8)));
    // Any g other than exactly 1.0 (NaN and 2.0 included) is group 0.
    const Vec g2 = {1, kNaN, 1, 1, 2, 0, 1, -1, 0.5, 1};
    double r2 = kSentinel;
    ASSERT_EQ(Point(g2.data(), y.data(), 10, &r2), StatusOk);
    EXPECT_BITS(r2, r);
}

TEST(Point, DegenerateLeavesResultUnwritten) {
    struct Case {
        const char* name;
        Vec g, y;
    };
    const std::vector<Case> cases = {
        {"all in group 1", {1, 1, 1}, {1, 2, 3}},
        {"all in group 0", {0, kNaN, 2}, {1, 2, 3}},
        {"constant y", {1, 0, 1, 0}, {4, 4, 4, 4}},
        {"n = 0", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double r = kSentinel;
        EXPECT_EQ(Point(c.g.data(), c.y.data(), len(c.g), &r), StatusDegenerate);
        EXPECT_BITS(r, kSentinel);
    }
    double r = kSentinel;
    EXPECT_EQ(Point(nullptr, nullptr, -3, &r), StatusDegenerate);  // both groups empty
    EXPECT_BITS(r, kSentinel);
}

}  // namespace
