// Multivariate normality: Mardia's kurtosis and skewness tests and the
// Henze-Zirkler statistic.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using Table = std::vector<double>;
using NormalityTest = double(TV_STD*)(const double*, tv_long, tv_long, double*);

struct Routine {
    const char* name;
    NormalityTest f;
};
const Routine kRoutines[] = {
    {"MardiaKurtosisTest", MardiaKurtosisTest},
    {"MardiaSkewnessTest", MardiaSkewnessTest},
    {"HenzeZirklerTest", HenzeZirklerTest},
};

// n = 15 observations of p = 3 skewed variables, the third leaning on the first.
const Table kX = {1.99, 0.37, 0.07, 0.4,  0.06, 0.62, 0.08, 0.88, 2,    1.24, 0.38, 0.15, 1.48, 0.79, 0.04,
                  0.79, 3.48, 1.28, 1.28, 0.63, 1.76, 0.38, 2.18, 0.59, 0.27, 1.23, 0.13, 0.65, 1.22, 0.72,
                  2.71, 2.33, 1.55, 0.65, 1.84, 1.3,  0.19, 1.45, 2.43, 2.88, 1.05, 4.07, 1.51, 1.7,  0.69};
const Table kOne = {2.1, -0.4, 3.3, 0.8, 1.9, -1.2, 5.6, 0.3};

// Reference values from R 4.2.2 (options(digits = 17)), from the textbook
// formulas: S <- cov(X); D <- sweep(X, 2, colMeans(X)); G <- D %*% solve(S) %*% t(D)
//   b2 <- sum(diag(G)^2)/n; kurtosis n*b2, pnorm((b2 - p*(p+2))/sqrt(8*p*(p+2)/n))
//   b1 <- sum(G^3)/n^2;     skewness n^2*b1, pchisq(n*b1/6, p*(p+1)*(p+2)/6, lower.tail = FALSE)
//   beta <- ((2*p+1)/4)^(1/(p+4)) * n^(1/(p+4)) / sqrt(2); b <- beta^2; e <- (1+b)^(-p/2)
//   S1 <- sum(exp(-b*G/2)); S2 <- sum(exp(-b*diag(G)/2/(1+b))); pnorm(S1/n^2 - 2*e*S2/n + e)
// For one variable (kOne, s <- sd(x)): sum(((x-mean(x))/s)^4), pnorm((that/n - 3)/sqrt(24/n));
//   sum((x-mean(x))^3)^2/s^6, pchisq(that/6/n, 1, lower.tail = FALSE).
// Tolerances: Gauss's inverse against LAPACK for the statistics (6e-16 seen); the
// probabilities add the library's distribution functions (1e-10) and the
// degrees of freedom 0.166666666667 (p + 1)(p + 2) p, 2e-12 above the integer.
TEST(MultivariateNormality, AgreeWithR) {
    struct Row {
        const char* name;
        const Table* x;
        tv_long n, p;
        NormalityTest f;
        double statistic, prob;
    } rows[] = {
        {"kurtosis", &kX, 15, 3, MardiaKurtosisTest, 225.17058455224486, 0.50160402946967764},
        {"skewness", &kX, 15, 3, MardiaSkewnessTest, 1594.7390089140304, 0.059886916570926867},
        {"Henze-Zirkler", &kX, 15, 3, HenzeZirklerTest, 333.49858893849876, 0.92641818870566695},
        {"kurtosis, p = 1", &kOne, 8, 1, MardiaKurtosisTest, 15.520973019438461, 0.27029499234019394},
        {"skewness, p = 1", &kOne, 8, 1, MardiaSkewnessTest, 15.815667778987523, 0.56595773424222717},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        double prob = -1;
        EXPECT_TRUE(within(r.f(r.x->data(), r.n, r.p, &prob), r.statistic, rel(1e-14)));
        EXPECT_TRUE(within(prob, r.prob, abs_tol(1e-10)));
    }
}

// The tests as written: every centred vector d(j) formed afresh for every pair
// and every product through the library's product routines.
struct Literal {
    double kurtosis = 0, kurtosis_prob = -1, skewness = 0, skewness_prob = -1, hz = 0, hz_prob = -1;
};

Literal literal(const Table& X, tv_long n, tv_long p) {
    Literal out;
    const std::size_t pp = static_cast<std::size_t>(p) * p;
    Table S(pp), Sinv(pp), mean(p), di(p), dj(p), r(p);
    CovMatrix(X.data(), S.data(), n, p);
    if (InverseMatrix(S.data(), Sinv.data(), p) == StatusDegenerate) return out;
    MeanVector(X.data(), mean.data(), n, p);
    auto centre = [&](Table& d, tv_long i) {
        for (tv_long j = 0; j < p; ++j) d[j] = X[j * n + i] - mean[j];
    };
    auto g = [&](const Table& row, const Table& d) {
        double v = 0;
        MatrixMultiplyMatrix(row.data(), d.data(), &v, 1, p, 1);
        return v;
    };
    const double beta = PowerOf(0.25 * (2 * p + 1), 1.0 / (p + 4)) * PowerOf(n, 1.0 / (p + 4)) / std::sqrt(2.0);
    const double b = beta * beta;
    double S2 = 0;
    for (tv_long i = 0; i < n; ++i) {
        centre(di, i);
        MatrixTMultiplyMatrix(di.data(), Sinv.data(), r.data(), 1, p, p);
        const double D2 = g(r, di);
        out.kurtosis = D2 * D2 + out.kurtosis;
        for (tv_long j = 0; j < n; ++j) {
            centre(dj, j);
            const double a = g(r, dj);
            out.skewness = a * (a * a) + out.skewness;
            out.hz = out.hz + tv::internal::exp(a * (-b) / 2);
        }
        S2 = S2 + tv::internal::exp(D2 * (-b) / 2 / (1 + b));
    }
    const double b2 = out.kurtosis / n;
    out.kurtosis_prob = NormalDistribution((b2 - (p + 2) * p) / std::sqrt((p + 2) * (8.0 * p / n)));
    out.skewness_prob = ChiSquareDistribution(p * 0.166666666667 * (p + 1) * (p + 2), out.skewness / 6 / n);
    const double e = PowerOf(1 + b, -0.5 * p);
    out.hz_prob = NormalDistribution(out.hz / n / n - (S2 / n) * 2 * e + e);
    return out;
}

// The shared products, formed once per observation instead of once per pair,
// give the literal loop's bits: random tables of 3 to 40 observations on 1 to
// 5 variables, every third on a coarse grid so that products tie and cancel.
TEST(MultivariateNormality, SameBitsAsTheLiteralPairLoop) {
    tvtest::Lcg rng(0x9E3779B97F4A7C15ull);
    for (int t = 0; t < 200; ++t) {
        const tv_long p = rng.count(1, 5);
        const tv_long n = rng.count(p + 1, 40);
        Table X(static_cast<std::size_t>(n) * p);
        for (double& v : X) {
            const double grid = static_cast<double>(rng.below(4)) - 1;
            const double wide = rng.in(-3.0, 3.0);
            v = t % 3 == 0 ? grid : wide;
        }
        SCOPED_TRACE(t);
        const Literal want = literal(X, n, p);
        double pk = -1, ps = -1, ph = -1;
        EXPECT_BITS(MardiaKurtosisTest(X.data(), n, p, &pk), want.kurtosis);
        EXPECT_BITS(MardiaSkewnessTest(X.data(), n, p, &ps), want.skewness);
        EXPECT_BITS(HenzeZirklerTest(X.data(), n, p, &ph), want.hz);
        if (want.kurtosis_prob == -1 || !std::isfinite(want.kurtosis)) continue;  // refused: probabilities unwritten
        EXPECT_BITS(pk, want.kurtosis_prob);
        EXPECT_BITS(ps, want.skewness_prob);
        EXPECT_BITS(ph, want.hz_prob);
    }
}

// Exact values: (-1, 0, 1) has cubes that cancel exactly, so the skewness is 0
// and its probability ChiSquareDistribution(df, 0) = 1; Henze-Zirkler's S1
// holds the n diagonal terms exp(-b D(i)^2/2) and exceeds n^2 when the cross
// products are negative enough: for two points g(0, 1) = -g(0, 0), and
// 2 exp(-c) + 2 exp(c) > 4.
TEST(MultivariateNormality, ExactValues) {
    const Table three = {-1, 0, 1};
    double prob = -1;
    EXPECT_BITS(MardiaSkewnessTest(three.data(), 3, 1, &prob), 0.0);
    EXPECT_BITS(prob, 1.0);
    EXPECT_BITS(MardiaKurtosisTest(three.data(), 3, 1, &prob), 2.0);  // D^2 = 1, 0, 1
    const Table two = {-1, 1};
    EXPECT_GT(HenzeZirklerTest(two.data(), 2, 1, &prob), 4.0);
}

// Guards: sizes outside the domain give NaN, n <= p and singular covariance
// matrices give 0, and none of them writes the probability.
TEST(MultivariateNormality, DegenerateAndBadInput) {
    // Two identical variables: the covariance matrix is exactly singular.
    const Table twins = {1, 4, 2, 8, 5, 1, 4, 2, 8, 5};
    Table with_nan = kX;
    with_nan[7] = kNaN;
    struct Row {
        const char* name;
        const double* x;
        tv_long n, p;
        double expected;
    } rows[] = {
        {"p = 0", nullptr, 5, 0, kNaN},
        {"p < 0", nullptr, 5, -1, kNaN},
        {"n = 0", nullptr, 0, 1, kNaN},
        {"n < 0", nullptr, -3, 2, kNaN},
        {"n p overflows", nullptr, 1 << 20, 1 << 12, kNaN},
        {"n = 1", kOne.data(), 1, 1, 0.0},
        {"n = p", kX.data(), 3, 3, 0.0},
        {"identical variables", twins.data(), 5, 2, 0.0},
        {"NaN data", with_nan.data(), 15, 3, kNaN},
    };
    for (const Routine& f : kRoutines)
        for (const Row& r : rows) {
            double prob = 0.25;
            EXPECT_TRUE(within(f.f(r.x, r.n, r.p, &prob), r.expected, tvtest::exact())) << f.name << ", " << r.name;
            EXPECT_EQ(prob, 0.25) << f.name << ", " << r.name;
        }
}

}  // namespace
