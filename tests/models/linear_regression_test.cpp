// Linear regression, Durbin-Watson moments, Trace and the Farrar-Glauber tests.
//
// The literal forms (the full p x n and n x n products of LinearRegression, the
// n x n difference matrix and its square in DurbinWatsonBetaPars) are kept
// here, built from the library's own products, and the routines must agree
// with them bit for bit on random designs.
#include "support/check.hpp"
#include "support/nist_linreg.hpp"
#include "tavrel.h"

#include "models/difference_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using Vec = std::vector<double>;

constexpr double kSentinel = -777.25;

struct Fit {
    tv_long status = 0;
    Vec b, inv, lev, sd;
};

// Outputs of the right sizes, every element a sentinel.
Fit blank_fit(tv_long p, tv_long n) {
    Fit f;
    f.b.assign(p, kSentinel);
    f.inv.assign(static_cast<std::size_t>(p) * p, kSentinel);
    f.lev.assign(n, kSentinel);
    f.sd.assign(p, kSentinel);
    return f;
}

Fit fit(const Vec& y, const Vec& X, tv_long p) {
    const tv_long n = static_cast<tv_long>(y.size());
    Fit f = blank_fit(p, n);
    f.status = LinearRegression(y.data(), X.data(), f.b.data(), p, n, f.inv.data(), f.lev.data(), f.sd.data());
    return f;
}

// LinearRegression as written: S = X'X, its inverse, G = inv X' (p x n),
// b = G y and the whole hat matrix H = X G (n x n).
Fit literal_fit(const Vec& y, const Vec& X, tv_long p) {
    const tv_long n = static_cast<tv_long>(y.size());
    Fit f = blank_fit(p, n);
    Vec S(static_cast<std::size_t>(p) * p);
    MatrixTMultiplyMatrix(X.data(), X.data(), S.data(), p, n, p);
    f.status = InverseMatrix(S.data(), f.inv.data(), p);
    if (f.status != StatusOk) return f;
    for (tv_long j = 0; j < p; ++j) f.sd[j] = std::sqrt(f.inv[j + j * p]);
    Vec G(static_cast<std::size_t>(p) * n), H(static_cast<std::size_t>(n) * n);
    MatrixMultiplyMatrixT(f.inv.data(), X.data(), G.data(), p, p, n);
    MatrixMultiplyMatrix(G.data(), y.data(), f.b.data(), p, n, 1);
    MatrixMultiplyMatrix(X.data(), G.data(), H.data(), n, p, n);
    for (tv_long i = 0; i < n; ++i) f.lev[i] = H[i + static_cast<std::size_t>(i) * n];
    return f;
}

// The n x n difference matrix exactly as its definition builds it.
Vec literal_difference_matrix(tv_long n) {
    Vec A(static_cast<std::size_t>(n) * n, 0.0);
    auto a = [&](tv_long i, tv_long j) -> double& { return A[i + static_cast<std::size_t>(j) * n]; };
    a(0, 0) = 1;
    if (n > 1) {
        a(1, 0) = -1;
        for (tv_long i = 1; i <= n - 2; ++i) {
            a(i - 1, i) = -1;
            a(i, i) = 2;
            a(i + 1, i) = -1;
        }
        a(n - 2, n - 1) = -1;
    }
    a(n - 1, n - 1) = 1;
    return A;
}

struct Moments {
    tv_long status;
    double mean, var;
};

Moments literal_durbin_watson(const Vec& X, tv_long k, tv_long n) {
    Moments m{0, kSentinel, kSentinel};
    const std::size_t kk = static_cast<std::size_t>(k) * k, nk = static_cast<std::size_t>(n) * k;
    Vec A = literal_difference_matrix(n), S(kk), G(kk), U(nk), V(nk), W(nk), T1(kk), T2(kk), T3(kk);
    Vec A2(static_cast<std::size_t>(n) * n);
    MatrixTMultiplyMatrix(X.data(), X.data(), S.data(), k, n, k);
    m.status = InverseMatrix(S.data(), G.data(), k);
    if (m.status != StatusOk) return m;
    MatrixMultiplyMatrix(X.data(), G.data(), U.data(), n, k, k);
    MatrixMultiplyMatrix(A.data(), U.data(), V.data(), n, n, k);
    MatrixTMultiplyMatrix(X.data(), V.data(), T1.data(), k, n, k);
    MatrixMultiplyMatrix(T1.data(), T1.data(), T2.data(), k, k, k);
    MatrixMultiplyMatrix(A.data(), V.data(), W.data(), n, n, k);
    MatrixTMultiplyMatrix(X.data(), W.data(), T3.data(), k, n, k);
    MatrixMultiplyMatrix(A.data(), A.data(), A2.data(), n, n, n);
    const double P = Trace(A.data(), n) - Trace(T1.data(), k);
    const double Q = Trace(A2.data(), n) - 2.0 * Trace(T3.data(), k) + Trace(T2.data(), k);
    m.mean = P / static_cast<double>(n - k - 1);
    m.var = 2.0 * (Q - m.mean * P) / static_cast<double>(n - k - 1) / static_cast<double>(n - k + 1);
    return m;
}

// Column-major n x p design from columns.
Vec design(const std::vector<Vec>& columns) {
    Vec X;
    for (const auto& c : columns) X.insert(X.end(), c.begin(), c.end());
    return X;
}

// Random values of a few kinds that stress the order of arithmetic: wide
// magnitudes, small integers with ties, exact zeros of both signs.
double random_value(std::mt19937_64& rng, int kind) {
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> small(-3, 3);
    switch (kind) {
        case 0: return normal(rng);
        case 1: return static_cast<double>(small(rng));
        case 2: return normal(rng) * std::pow(10.0, small(rng) * 3);
        default: {
            const int c = small(rng);
            return c == 0 ? 0.0 : (c == 1 ? -0.0 : normal(rng));
        }
    }
}

// ---- LinearRegression ----

TEST(LinearRegression, RowByRowLeveragesMatchTheFullHatMatrixBitForBit) {
    std::mt19937_64 rng(20270101);
    int fitted = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // Mostly small designs; every tenth runs to many blocks of eight rows.
        const tv_long n = 1 + static_cast<tv_long>(rng() % (trial % 10 == 0 ? 120 : 40));
        const tv_long p = 1 + static_cast<tv_long>(rng() % std::min<tv_long>(n, 7));
        const int kind = static_cast<int>(rng() % 4);
        Vec X(static_cast<std::size_t>(n) * p), y(n);
        for (auto& v : X) v = random_value(rng, kind);
        for (auto& v : y) v = random_value(rng, kind);
        if (trial % 3 == 0)
            for (tv_long i = 0; i < n; ++i) X[i] = 1.0;  // a column of ones
        if (trial % 37 == 5) y[rng() % n] = kNaN;
        if (trial % 41 == 7) X[rng() % X.size()] = kNaN;
        const Fit got = fit(y, X, p), want = literal_fit(y, X, p);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n=" << n << " p=" << p << " kind=" << kind);
        ASSERT_EQ(got.status, want.status);
        fitted += got.status == StatusOk;
        for (std::size_t q = 0; q < got.inv.size(); ++q) EXPECT_BITS(got.inv[q], want.inv[q]);
        for (tv_long a = 0; a < p; ++a) {
            EXPECT_BITS(got.b[a], want.b[a]);
            EXPECT_BITS(got.sd[a], want.sd[a]);
        }
        for (tv_long i = 0; i < n; ++i) EXPECT_BITS(got.lev[i], want.lev[i]);
    }
    EXPECT_GT(fitted, 250);  // most random designs are regular
}

// Reference values from R 4.2.2, printed with sprintf("%.17g"):
//   x <- c(1, 2, 3, 4, 5, 7); y <- c(2.1, 3.9, 6.2, 7.8, 10.1, 14.2); f <- lm(y ~ x)
//   x1 <- c(0.5, 1.5, 2.0, 3.5, 4.0); x2 <- c(2.0, -1.0, 0.5, 1.0, -2.5)
//   y <- c(1.2, 0.7, 2.1, 4.9, 1.3); f <- lm(y ~ 0 + x1 + x2)
//   x1 <- c(3, 1, 4, 1, 5, 9, 2, 6); x2 <- c(2, 7, 1, 8, 2, 8, 1, 8)
//   x3 <- c(0.1, 0.4, 0.1, 0.5, 0.9, 0.2, 0.6, 0.5)
//   y <- c(10.2, 14.9, 9.1, 16.3, 13.8, 25.0, 8.7, 21.4); f <- lm(y ~ x1 + x2 + x3)
// and for each: X <- model.matrix(f); coef(f); sqrt(diag(solve(crossprod(X))));
// coef(summary(f))[, 2]; hatvalues(f).
struct LmCase {
    const char* what;
    std::vector<Vec> columns;
    Vec y, b, sd, se, lev;
};

TEST(LinearRegression, AgreesWithRLmWithAndWithoutConstant) {
    const std::vector<LmCase> cases = {
        {"intercept and slope",
         {{1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 7}},
         {2.1, 3.9, 6.2, 7.8, 10.1, 14.2},
         {-0.028571428571430198, 2.0214285714285714},
         {0.86189160737133497, 0.20701966780270631},
         {0.1519264053845184, 0.036491542212699263},
         {0.47142857142857131, 0.28571428571428598, 0.1857142857142858, 0.17142857142857146, 0.24285714285714294,
          0.6428571428571429}},
        {"two predictors, no constant",
         {{0.5, 1.5, 2.0, 3.5, 4.0}, {2.0, -1.0, 0.5, 1.0, -2.5}},
         {1.2, 0.7, 2.1, 4.9, 1.3},
         {0.95111390021964215, 0.80853467210542795},
         {0.17713687074079001, 0.29534618553967035},
         {0.13180679272770565, 0.21976584150744841},
         {0.38688421713209914, 0.11264512080326321, 0.1774395983683715, 0.57703169124568565, 0.74599937245058057}},
        {"intercept and three predictors",
         {{1, 1, 1, 1, 1, 1, 1, 1},
          {3, 1, 4, 1, 5, 9, 2, 6},
          {2, 7, 1, 8, 2, 8, 1, 8},
          {0.1, 0.4, 0.1, 0.5, 0.9, 0.2, 0.6, 0.5}},
         {10.2, 14.9, 9.1, 16.3, 13.8, 25.0, 8.7, 21.4},
         {3.6855816623825866, 1.1142374056330715, 1.3099661482093807, 2.0924968613839456},
         {0.99607109625888224, 0.14180893532763233, 0.11443441466283065, 1.3870064950125514},
         {0.46986388078679692, 0.066893715652971503, 0.053980683076731442, 0.65427483727899516},
         {0.416103065719166, 0.41335990337588824, 0.48552782350376733, 0.5078387978207165, 0.74633073747352707,
          0.71816895402493253, 0.37232205178537819, 0.34034866629662369}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tv_long p = static_cast<tv_long>(c.columns.size());
        const tv_long n = static_cast<tv_long>(c.y.size());
        const Vec X = design(c.columns);
        const Fit f = fit(c.y, X, p);
        ASSERT_EQ(f.status, StatusOk);
        // Residual variance for the scaled standard errors.
        double rss = 0.0;
        for (tv_long i = 0; i < n; ++i) {
            double fitted = 0.0;
            for (tv_long a = 0; a < p; ++a) fitted += X[i + a * n] * f.b[a];
            rss += (c.y[i] - fitted) * (c.y[i] - fitted);
        }
        const double sigma = std::sqrt(rss / (n - p));
        for (tv_long a = 0; a < p; ++a) {
            // The intercept of the first case is a small difference of large terms.
            EXPECT_TRUE(within(f.b[a], c.b[a], tvtest::abs_tol(1e-13 * (1 + std::fabs(c.b[a])))));
            EXPECT_TRUE(within(f.sd[a], c.sd[a], rel(1e-13)));
            EXPECT_TRUE(within(f.sd[a] * sigma, c.se[a], rel(1e-11)));
        }
        for (tv_long i = 0; i < n; ++i) EXPECT_TRUE(within(f.lev[i], c.lev[i], rel(1e-13)));
    }
}

TEST(LinearRegression, SquareFullRankDesignFitsExactlyWithUnitLeverages) {
    const Vec X = design({{1, 1, 1, 1}, {0.5, 1.25, 2.0, 4.0}, {3, -1, 2, 0}, {1, 4, 9, 16}});
    const Vec y = {2.0, -1.0, 0.5, 7.0};
    const Fit f = fit(y, X, 4);
    ASSERT_EQ(f.status, StatusOk);
    for (tv_long i = 0; i < 4; ++i) {
        EXPECT_TRUE(within(f.lev[i], 1.0, tvtest::abs_tol(1e-12)));
        double fitted = 0.0;
        for (tv_long a = 0; a < 4; ++a) fitted += X[i + a * 4] * f.b[a];
        EXPECT_TRUE(within(fitted, y[i], tvtest::abs_tol(1e-11)));
    }
}

// A refused design returns the inverse's status; b, lev and sd are not written.
TEST(LinearRegression, DegenerateDesignsWriteNoCoefficients) {
    struct Case {
        const char* what;
        std::vector<Vec> columns;
        double inv00;  // what the failed inversion leaves in XtXinv(0, 0)
    };
    const std::vector<Case> cases = {
        // X'X = ((14, 14), (14, 14)): the last pivot is exactly 0.
        {"two equal columns", {{1, 2, 3}, {1, 2, 3}}, 1.0},
        // Full rank, but X'X = 1.4e-7 lies below the absolute pivot tolerance 1e-6.
        {"full rank at a small scale", {{1e-4, 2e-4, 3e-4}}, 1.0},
        // Fewer observations than columns; the pivot search moved row 1 of the
        // identity to the top, so XtXinv(0, 0) is 0.
        {"n < p", {{1, 2}, {3, 5}, {2, 2}}, 0.0},
        // No observation: X'X is the 1 x 1 zero matrix.
        {"n = 0", {Vec{}}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tv_long p = static_cast<tv_long>(c.columns.size());
        const tv_long n = static_cast<tv_long>(c.columns[0].size());
        const Vec X = design(c.columns), y(n, 1.5);
        Guarded<double> b(p, kSentinel, -1.0), lev(n, kSentinel, -1.0), sd(p, kSentinel, -1.0);
        Guarded<double> inv(static_cast<std::size_t>(p) * p, kSentinel, -1.0);
        EXPECT_EQ(LinearRegression(y.data(), X.data(), b.data(), p, n, inv.data(), lev.data(), sd.data()),
                  StatusDegenerate);
        for (tv_long a = 0; a < p; ++a) {
            EXPECT_BITS(b[a], kSentinel);
            EXPECT_BITS(sd[a], kSentinel);
        }
        for (tv_long i = 0; i < n; ++i) EXPECT_BITS(lev[i], kSentinel);
        EXPECT_BITS(inv[0], c.inv00);
        EXPECT_TRUE(b.intact() && lev.intact() && sd.intact() && inv.intact());
    }
}

TEST(LinearRegression, CountGuardsTouchNothing) {
    double y[2] = {1, 2}, X[2] = {1, 2}, b[1] = {kSentinel}, inv[1] = {kSentinel}, lev[2] = {kSentinel, kSentinel},
           sd[1] = {kSentinel};
    // No column to fit.
    EXPECT_EQ(LinearRegression(y, X, b, 0, 2, inv, lev, sd), StatusDegenerate);
    EXPECT_EQ(LinearRegression(y, X, b, -3, 2, inv, lev, sd), StatusDegenerate);
    // p*p leaves the 32-bit range: refused before any array is read.
    EXPECT_EQ(LinearRegression(y, X, b, 50000, 2, inv, lev, sd), StatusNoMemory);
    // n*p leaves the 32-bit range.
    EXPECT_EQ(LinearRegression(y, X, b, 3, 1000000000, inv, lev, sd), StatusNoMemory);
    EXPECT_BITS(b[0], kSentinel);
    EXPECT_BITS(inv[0], kSentinel);
    EXPECT_BITS(lev[0], kSentinel);
    EXPECT_BITS(sd[0], kSentinel);
}

// ---- NIST StRD linear regression ----

using tvtest::kNistCases;
using tvtest::NistCase;

// Log relative error: the number of correct significant digits, capped at 15;
// against a certified value of 0 it is the absolute error's digits.  A NaN
// counts as no correct digit.
double log_relative_error(double got, double want) {
    const double err = want == 0.0 ? std::fabs(got) : std::fabs(got - want) / std::fabs(want);
    if (std::isnan(err)) return -99.0;
    if (err == 0.0) return 15.0;
    return std::min(15.0, -std::log10(err));
}

// The smallest numbers of correct digits that the normal equations with this
// inversion reach (coefficients, standard errors); the printed table gives each
// coefficient's.  X'X squares the condition number of X, so about
// 16 - 2 log10(cond X) digits can survive and the method, not rounding in the
// order of the sums, sets these floors:
//   - Wampler1, 3, 4 and 5 (cond X = 6.4e6, so cond X'X is about 4e13) keep
//     3.5 digits in B0; R's solve(crossprod(X)) %*% t(X) %*% y gives the same
//     0.99953 for Wampler1's B0.  Wampler1 and 2 certify standard errors of 0,
//     so theirs are absolute digits.
//   - Longley keeps 6.6 digits in B1 (R's solve refuses its X'X:
//     reciprocal condition 3.5e-20), 7.4 or more in the other coefficients.
//   - Filip's X'X passes the last-pivot test but nothing correct survives: no
//     coefficient has a correct digit and some standard errors are NaN (a
//     negative diagonal element of the computed inverse).
struct NistFloor {
    const char* name;
    double coef_digits, se_digits;
};

TEST(LinearRegression, NistCertifiedValues) {
    const NistFloor floors[] = {
        {"Norris", 12.5, 13.5},  {"Pontius", 10.4, 13.2}, {"NoInt1", 14.5, 14.5}, {"NoInt2", 14.5, 14.5},
        {"Filip", -1.0, -99.0},   {"Longley", 6.5, 8.5},   {"Wampler1", 3.4, 3.7}, {"Wampler2", 7.7, 8.4},
        {"Wampler3", 3.4, 11.1}, {"Wampler4", 3.4, 11.1}, {"Wampler5", 3.4, 11.1},
    };
    for (const NistCase& c : kNistCases) {
        SCOPED_TRACE(c.name);
        const tv_long columns_in_file = c.degree < 0 ? 7 : 2;
        const tv_long n = static_cast<tv_long>(c.values / columns_in_file);
        const tv_long p = static_cast<tv_long>(c.p);
        Vec y(n), X(static_cast<std::size_t>(n) * p);
        for (tv_long i = 0; i < n; ++i) {
            const double* row = c.data + i * columns_in_file;
            y[i] = row[0];
            tv_long col = 0;
            if (c.intercept) X[i + n * col++] = 1.0;
            if (c.degree < 0) {
                for (tv_long v = 1; v < 7; ++v) X[i + n * col++] = row[v];
            } else {
                double power = 1.0;
                for (int d = 1; d <= c.degree; ++d) {
                    power *= row[1];  // x^d by repeated multiplication, the same in every build
                    X[i + n * col++] = power;
                }
            }
            ASSERT_EQ(col, p);
        }
        const Fit f = fit(y, X, p);
        const NistFloor* floor = nullptr;
        for (const auto& fl : floors)
            if (std::string(fl.name) == c.name) floor = &fl;
        ASSERT_NE(floor, nullptr);
        ASSERT_EQ(f.status, StatusOk);
        double rss = 0.0;
        for (tv_long i = 0; i < n; ++i) {
            double fitted = 0.0;
            for (tv_long a = 0; a < p; ++a) fitted += X[i + a * n] * f.b[a];
            rss += (y[i] - fitted) * (y[i] - fitted);
        }
        const double sigma = std::sqrt(rss / (n - p));
        double min_coef = 15, min_se = 15;
        std::printf("[ NIST     ] %-8s coef digits:", c.name);
        for (tv_long a = 0; a < p; ++a) {
            const double lre = log_relative_error(f.b[a], c.coef[a]);
            min_coef = std::min(min_coef, lre);
            std::printf(" %.1f", lre);
        }
        std::printf("  se digits:");
        for (tv_long a = 0; a < p; ++a) {
            const double lre = log_relative_error(f.sd[a] * sigma, c.sd[a]);
            min_se = std::min(min_se, lre);
            std::printf(" %.1f", lre);
        }
        std::printf("\n");
        EXPECT_GE(min_coef, floor->coef_digits);
        EXPECT_GE(min_se, floor->se_digits);
    }
}

// ---- DurbinWatsonBetaPars ----

// The banded product against the full product with the literal matrix,
// including non-finite entries, which the full product spreads as NaN.
TEST(DurbinWatsonBetaPars, BandedDifferenceProductMatchesTheFullProduct) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        const tv_long n = 1 + static_cast<tv_long>(rng() % 12);
        const tv_long k = 1 + static_cast<tv_long>(rng() % 3);
        Vec U(static_cast<std::size_t>(n) * k);
        for (auto& v : U) v = random_value(rng, static_cast<int>(rng() % 4));
        const int specials = static_cast<int>(rng() % 3);
        for (int s = 0; s < specials; ++s) {
            const double pick[] = {kInf, -kInf, kNaN, 1e308};
            U[rng() % U.size()] = pick[rng() % 4];
        }
        const Vec A = literal_difference_matrix(n);
        Vec want(U.size()), got(U.size());
        MatrixMultiplyMatrix(A.data(), U.data(), want.data(), n, n, k);
        tv::internal::difference_times(U.data(), got.data(), n, k);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n=" << n << " k=" << k);
        for (std::size_t q = 0; q < U.size(); ++q) EXPECT_BITS(got[q], want[q]);
        Vec A2(static_cast<std::size_t>(n) * n);
        MatrixMultiplyMatrix(A.data(), A.data(), A2.data(), n, n, n);
        EXPECT_BITS(tv::internal::trace_difference(n), Trace(A.data(), n));
        EXPECT_BITS(tv::internal::trace_difference_squared(n), Trace(A2.data(), n));
    }
}

TEST(DurbinWatsonBetaPars, MatchesTheFullMatrixFormBitForBit) {
    std::mt19937_64 rng(99);
    for (int trial = 0; trial < 200; ++trial) {
        const tv_long n = 1 + static_cast<tv_long>(rng() % 30);
        const tv_long k = 1 + static_cast<tv_long>(rng() % std::min<tv_long>(n, 4));
        const int kind = static_cast<int>(rng() % 4);
        Vec X(static_cast<std::size_t>(n) * k);
        for (auto& v : X) v = random_value(rng, kind);
        if (trial % 2 == 0)
            for (tv_long i = 0; i < n; ++i) X[i] = 1.0;
        if (trial % 29 == 3) X[rng() % X.size()] = kInf;
        double mean = kSentinel, var = kSentinel;
        const tv_long status = DurbinWatsonBetaPars(X.data(), k, n, &mean, &var);
        const Moments want = literal_durbin_watson(X, k, n);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " n=" << n << " k=" << k);
        ASSERT_EQ(status, want.status);
        EXPECT_BITS(mean, want.mean);
        EXPECT_BITS(var, want.var);
    }
}

// Reference values from R, the same formulas with dense matrices:
//   dw <- function(X) { n <- nrow(X); k <- ncol(X)
//     A <- diag(c(1, rep(2, n-2), 1)); for (i in 1:(n-1)) { A[i, i+1] <- -1; A[i+1, i] <- -1 }
//     G <- solve(crossprod(X)); T1 <- t(X) %*% A %*% X %*% G; T2 <- T1 %*% T1
//     T3 <- t(X) %*% A %*% A %*% X %*% G
//     P <- sum(diag(A)) - sum(diag(T1)); Q <- sum(diag(A %*% A)) - 2*sum(diag(T3)) + sum(diag(T2))
//     m <- P/(n-k-1); c(m, 2*(Q - m*P)/(n-k-1)/(n-k+1)) }
//   z <- c(0.3, -1.2, 0.8, 2.2, -0.4, 1.1, 0.0, -2.0, 0.9, 1.7)
//   dw(cbind(1, 1:8)); dw(cbind(1, 1:10, z)); dw(cbind(z))
TEST(DurbinWatsonBetaPars, AgreesWithDenseReference) {
    const Vec z = {0.3, -1.2, 0.8, 2.2, -0.4, 1.1, 0.0, -2.0, 0.9, 1.7};
    struct Case {
        const char* what;
        std::vector<Vec> columns;
        double mean, var;
    };
    const std::vector<Case> cases = {
        {"constant and trend", {Vec(8, 1.0), {1, 2, 3, 4, 5, 6, 7, 8}}, 2.7666666666666666, 0.094875283446711894},
        {"constant, trend, z", {Vec(10, 1.0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, z}, 2.6267167317182962,
         0.15178415066401119},
        {"z alone", {z}, 2.0052860696517412, 0.32945454243088063},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec X = design(c.columns);
        double mean = kSentinel, var = kSentinel;
        ASSERT_EQ(DurbinWatsonBetaPars(X.data(), static_cast<tv_long>(c.columns.size()),
                                       static_cast<tv_long>(c.columns[0].size()), &mean, &var),
                  StatusOk);
        EXPECT_TRUE(within(mean, c.mean, rel(1e-13)));
        EXPECT_TRUE(within(var, c.var, rel(1e-12)));
    }
}

TEST(DurbinWatsonBetaPars, SmallAndDegenerateSizes) {
    struct Case {
        const char* what;
        Vec X;
        tv_long k, n, status;
        double mean, var;
    };
    const std::vector<Case> cases = {
        // n = 1: A = [1]; T1 = T2 = T3 = 1, so P = Q = 0 and both divide by n - k - 1 = -1.
        {"n = 1", {2.0}, 1, 1, StatusOk, -0.0, -0.0},
        // n = k + 1: P = 2 - 0 over 0 gives +inf; Q - mean P = -inf.
        {"n = k + 1, constant column", {1.0, 1.0}, 1, 2, StatusOk, kInf, -kInf},
        // Two equal columns: X'X is singular and nothing is written.
        {"singular X'X", {1, 2, 3, 1, 2, 3}, 2, 3, StatusDegenerate, kSentinel, kSentinel},
        {"no column", {1.0}, 0, 1, StatusDegenerate, kSentinel, kSentinel},
        {"no observation", {1.0}, 1, 0, StatusDegenerate, kSentinel, kSentinel},
        {"negative observation count", {1.0, 2.0}, 2, -1, StatusDegenerate, kSentinel, kSentinel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double mean = kSentinel, var = kSentinel;
        EXPECT_EQ(DurbinWatsonBetaPars(c.X.data(), c.k, c.n, &mean, &var), c.status);
        EXPECT_BITS(mean, c.mean);
        EXPECT_BITS(var, c.var);
    }
}

TEST(Trace, MatricesBeyond32BitsAreRefused) {
    for (tv_long n : {46341, 65536, 2147483647}) EXPECT_TRUE(std::isnan(Trace(nullptr, n))) << n;
}

TEST(Trace, SumsTheDiagonalInOrder) {
    const double A[] = {1e16, 7, 7, 7, 1.0, 7, 7, 7, -1e16};  // (1e16 + 1) rounds to 1e16
    EXPECT_BITS(Trace(A, 3), 0.0);
    const double B[] = {1.5, 9, 9, 2.25};
    EXPECT_BITS(Trace(B, 2), 3.75);
    EXPECT_BITS(Trace(B, 0), 0.0);
    EXPECT_BITS(Trace(B, -2), 0.0);
}

// ---- Farrar-Glauber ----

// Reference values from R:
//   x1 <- c(4.2, 5.1, 3.9, 6.8, 7.2, 5.5, 6.1, 4.8, 8.0, 7.4)
//   x2 <- c(8.1, 10.4, 7.5, 13.9, 14.1, 11.2, 12.5, 9.4, 16.3, 14.6)
//   x3 <- c(1.0, 0.4, 1.3, 0.9, 0.2, 1.7, 0.5, 1.1, 0.8, 1.5)
//   X <- cbind(x1, x2, x3); n <- 10; k <- 3; R <- cor(X); Ri <- solve(R)
//   d <- det(R); chi2 <- log(d)*((2*k+5)/6 - (n-1)); pchisq(chi2, k*(k-1)/2, lower.tail=FALSE)
//   c <- diag(Ri); F <- (n-k)*(c-1)/(k-1); P <- pf(F, k-1, n-k, lower.tail=FALSE)
//   1 - 1/c; F; pmin(P, 1-P)
//   for pairs (i, j): r <- -Ri[j,i]/sqrt(Ri[i,i]*Ri[j,j]); t <- r*sqrt(n-k)/sqrt(1-r^2)
//   P <- pt(t, n-k); min(P, 1-P)
const Vec kFgX = {4.2, 5.1, 3.9, 6.8, 7.2, 5.5, 6.1, 4.8, 8.0, 7.4,
                  8.1, 10.4, 7.5, 13.9, 14.1, 11.2, 12.5, 9.4, 16.3, 14.6,
                  1.0, 0.4, 1.3, 0.9, 0.2, 1.7, 0.5, 1.1, 0.8, 1.5};

// Probabilities rest on the incomplete gamma and beta routines and on 1 - P
// for the smaller tail, so they are compared to a relative 1e-7.
TEST(FarrarGlauber, AgreeWithR) {
    double det = kSentinel, chi2 = kSentinel;
    const double prob = FarrarGlauber1(kFgX.data(), 10, 3, &det, &chi2);
    EXPECT_TRUE(within(det, 0.0071714440493717904, rel(1e-12)));
    EXPECT_TRUE(within(chi2, 35.38647907528599, rel(1e-12)));
    EXPECT_TRUE(within(prob, 1.0094223411816965e-07, rel(1e-7)));

    Guarded<double> R2(3, kSentinel, -1), F(3, kSentinel, -1), p2(3, kSentinel, -1);
    ASSERT_EQ(FarrarGlauber2(kFgX.data(), 10, 3, R2.data(), F.data(), p2.data()), StatusOk);
    const double want_R2[] = {0.99241255744067991, 0.99243354765528635, 0.057822409241634065};
    const double want_F[] = {457.78850039210613, 459.0681680854463, 0.21479860520013361};
    const double want_p2[] = {3.8048186082775505e-08, 3.7681055019311418e-08, 0.1881707460642309};
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(within(R2[j], want_R2[j], rel(1e-12)));
        EXPECT_TRUE(within(F[j], want_F[j], rel(1e-10)));
        EXPECT_TRUE(within(p2[j], want_p2[j], rel(1e-7)));
    }
    EXPECT_TRUE(R2.intact() && F.intact() && p2.intact());

    Guarded<double> r(3, kSentinel, -1), t(3, kSentinel, -1), p3(3, kSentinel, -1);
    Guarded<tv_long> row(3, -9, -1), col(3, -9, -1);
    ASSERT_EQ(FarrarGlauber3(kFgX.data(), 10, 3, r.data(), t.data(), p3.data(), row.data(), col.data()), StatusOk);
    const double want_r[] = {0.99598927486607947, 0.056293119526199031, -0.076984349106727204};
    const double want_t[] = {29.451887328153358, 0.14917414245056618, -0.20428770692676185};
    const double want_p3[] = {6.7002734471799386e-09, 0.44281150399817348, 0.4219706347731178};
    const tv_long want_row[] = {1, 1, 2}, want_col[] = {2, 3, 3};
    for (int q = 0; q < 3; ++q) {
        EXPECT_TRUE(within(r[q], want_r[q], rel(1e-12)));
        EXPECT_TRUE(within(t[q], want_t[q], rel(1e-10)));
        EXPECT_TRUE(within(p3[q], want_p3[q], rel(1e-7)));
        EXPECT_EQ(row[q], want_row[q]);
        EXPECT_EQ(col[q], want_col[q]);
    }
    EXPECT_TRUE(r.intact() && t.intact() && p3.intact() && row.intact() && col.intact());
}

// R = I: det 1, chi2 = ln(1) times a negative factor, a zero, probability 1.
// Perfectly correlated pair: R = ((1, 1), (1, 1)), Krauth gives 0 and det is set
// to 0.000001; chi2 = ln(1e-6) (9/6 - 2) and the chi-square(1) upper tail,
// from R: log(1e-6)*(9/6 - 2); pchisq(log(1e-6)*(9/6 - 2), 1, lower.tail=FALSE).
TEST(FarrarGlauber1, UncorrelatedAndPerfectlyCorrelated) {
    const Vec orthogonal = {1, -1, 1, -1, 1, 1, -1, -1, 1, -1, -1, 1};
    double det = kSentinel, chi2 = kSentinel;
    EXPECT_TRUE(within(FarrarGlauber1(orthogonal.data(), 4, 3, &det, &chi2), 1.0, rel(1e-15)));
    EXPECT_BITS(det, 1.0);
    EXPECT_EQ(chi2, 0.0);

    const Vec collinear = {1, 2, 3, 2, 4, 6};
    const double prob = FarrarGlauber1(collinear.data(), 3, 2, &det, &chi2);
    EXPECT_BITS(det, 0.000001);
    EXPECT_TRUE(within(chi2, 6.9077552789821368, tvtest::ulps(2)));
    EXPECT_TRUE(within(prob, 0.0085822668431627287, rel(1e-7)));

    double untouched = kSentinel;
    EXPECT_TRUE(std::isnan(FarrarGlauber1(collinear.data(), 3, 0, &untouched, &untouched)));
    EXPECT_BITS(untouched, kSentinel);
}

// Probabilities are the smaller tail, never above one half; a pair of
// variables gives the single pair (1, 2).
TEST(FarrarGlauber, ProbabilitiesAreTheSmallerTail) {
    std::mt19937_64 rng(5);
    std::normal_distribution<double> normal;
    for (int trial = 0; trial < 40; ++trial) {
        const tv_long k = 2 + static_cast<tv_long>(trial % 4), n = k + 3 + static_cast<tv_long>(rng() % 10);
        Vec X(static_cast<std::size_t>(n) * k);
        for (auto& v : X) v = normal(rng);
        for (tv_long i = 0; i < n; ++i) X[i + n] += 0.9 * X[i] * (trial % 3);  // some collinearity
        const tv_long pairs = k * (k - 1) / 2;
        Vec R2(k), F(k), p2(k), r(pairs), t(pairs), p3(pairs);
        std::vector<tv_long> row(pairs), col(pairs);
        ASSERT_EQ(FarrarGlauber2(X.data(), n, k, R2.data(), F.data(), p2.data()), StatusOk);
        ASSERT_EQ(FarrarGlauber3(X.data(), n, k, r.data(), t.data(), p3.data(), row.data(), col.data()), StatusOk);
        for (double v : p2) EXPECT_TRUE(v >= 0.0 && v <= 0.5) << v;
        for (double v : p3) EXPECT_TRUE(v >= 0.0 && v <= 0.5) << v;
        if (k == 2) {
            EXPECT_EQ(row[0], 1);
            EXPECT_EQ(col[0], 2);
        }
    }
}

// A constant last variable leaves a zero last pivot in R: the inversion fails
// and nothing is written.  No variables at all is refused the same way.
TEST(FarrarGlauber, FailedInversionWritesNothing) {
    const Vec X = {1, 2, 4, 3, 5, 5, 5, 5};
    Guarded<double> R2(2, kSentinel, -1), F(2, kSentinel, -1), p2(2, kSentinel, -1);
    EXPECT_EQ(FarrarGlauber2(X.data(), 4, 2, R2.data(), F.data(), p2.data()), StatusDegenerate);
    Guarded<double> r(1, kSentinel, -1), t(1, kSentinel, -1), p3(1, kSentinel, -1);
    Guarded<tv_long> row(1, -9, -1), col(1, -9, -1);
    EXPECT_EQ(FarrarGlauber3(X.data(), 4, 2, r.data(), t.data(), p3.data(), row.data(), col.data()),
              StatusDegenerate);
    EXPECT_EQ(FarrarGlauber2(X.data(), 4, 0, R2.data(), F.data(), p2.data()), StatusDegenerate);
    EXPECT_EQ(FarrarGlauber3(X.data(), 4, 0, r.data(), t.data(), p3.data(), row.data(), col.data()),
              StatusDegenerate);
    for (int j = 0; j < 2; ++j) {
        EXPECT_BITS(R2[j], kSentinel);
        EXPECT_BITS(F[j], kSentinel);
        EXPECT_BITS(p2[j], kSentinel);
    }
    EXPECT_BITS(r[0], kSentinel);
    EXPECT_BITS(t[0], kSentinel);
    EXPECT_BITS(p3[0], kSentinel);
    EXPECT_EQ(row[0], -9);
    EXPECT_EQ(col[0], -9);
    EXPECT_TRUE(R2.intact() && F.intact() && p2.intact() && r.intact() && t.intact() && p3.intact() &&
                row.intact() && col.intact());
}

// Bad counts and data without spread.  Pearson gives 0.0 for a sample of
// none or without spread, so R = 0 and FarrarGlauber1 falls back to
// det = 0.000001; one observation gives 0/0 correlations, NaN all through.
// FarrarGlauber2 passes the NaN that elimination of the zero matrix leaves
// (only the last pivot is tested, and a NaN pivot passes) with StatusOk.
TEST(FarrarGlauber, NoSpreadAndSingleObservation) {
    const Vec constant = {2, 2, 2, 5, 5, 5};
    double det = kSentinel, chi2 = kSentinel;
    FarrarGlauber1(constant.data(), 3, 2, &det, &chi2);
    EXPECT_BITS(det, 0.000001);
    EXPECT_TRUE(within(chi2, 6.9077552789821368, tvtest::ulps(2)));  // ln(1e-6) (9/6 - 2), as above
    FarrarGlauber1(constant.data(), 0, 2, &det, &chi2);
    EXPECT_BITS(det, 0.000001);
    const double one_row[] = {1.0, 2.0};
    FarrarGlauber1(one_row, 1, 2, &det, &chi2);
    EXPECT_TRUE(std::isnan(det));
    EXPECT_TRUE(std::isnan(chi2));

    Vec R2(2, kSentinel), F(2, kSentinel), prob(2, kSentinel);
    EXPECT_EQ(FarrarGlauber2(constant.data(), 3, 2, R2.data(), F.data(), prob.data()), StatusOk);
    EXPECT_TRUE(std::isnan(R2[0]) && std::isnan(R2[1]) && std::isnan(F[0]) && std::isnan(F[1]));
    // A single variable without spread: R = [0], refused by the pivot test.
    R2.assign(2, kSentinel);
    EXPECT_EQ(FarrarGlauber2(constant.data(), 3, 1, R2.data(), F.data(), prob.data()), StatusDegenerate);
    EXPECT_BITS(R2[0], kSentinel);
}

}  // namespace
