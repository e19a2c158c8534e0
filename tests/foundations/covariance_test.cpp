// Covariance and correlation: reference values from R, the matrix routines
// against element-by-element calls, degenerate samples, and the NIST StRD
// univariate data sets for the mean and the standard deviation.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

struct nist_set {
    const char* name;
    double mean, sd, r1;
    const double* x;
    std::size_t n;
};
#include "foundations/nist_univariate.inc"

// Log relative error, the NIST measure of agreement: about the number of
// correct significant digits (capped at 15 for an exact hit).
double log_relative_error(double got, double certified) {
    if (got == certified) return 15.0;
    return -std::log10(std::fabs(got - certified) / std::fabs(certified));
}

// Two samples of dyadic values, so that every sum is exact and R's result is
// the correctly rounded one, and a decimal pair whose rounding R shares
// closely but not bit for bit (R sums in long double).
const std::vector<double> kX = {2.5, -1.25, 3.75, 0.5, 8, -4.125, 6.5, 1};
const std::vector<double> kY = {1, 3, -2, 7.5, 0.25, 4, -3.5, 9};
const std::vector<double> kU = {0.1, 0.7, 0.35, 1.9, 2.2, 0.05, 1.3};
const std::vector<double> kV = {3.3, 2.9, 3.1, 1.7, 1.2, 3.6, 2.4};

TEST(Covariance, MatchesR) {
    // Rscript -e 'x <- c(2.5,-1.25,3.75,0.5,8,-4.125,6.5,1); y <- c(1,3,-2,7.5,0.25,4,-3.5,9);
    //   u <- c(0.1,0.7,0.35,1.9,2.2,0.05,1.3); v <- c(3.3,2.9,3.1,1.7,1.2,3.6,2.4);
    //   cat(sprintf("%.17g", c(cov(x,y), var(x), cor(x,y), cov(u,v), var(u), cor(u,v))))'
    struct Row {
        const char* what;
        double got, expected;
        tvtest::Tolerance tol;
    } rows[] = {
        {"cov(x, y)", Cov(kX.data(), kY.data(), 8), -10.55078125, exact()},
        {"var(x)", Cov(kX.data(), kX.data(), 8), 15.827845982142858, exact()},
        {"cor(x, y)", Pearson(kX.data(), kY.data(), 8), -0.60785760423722068, ulps(1)},
        {"cov(u, v)", Cov(kU.data(), kV.data(), 7), -0.75750000000000006, ulps(4)},
        {"var(u)", Cov(kU.data(), kU.data(), 7), 0.75702380952380954, ulps(4)},
        {"cor(u, v)", Pearson(kU.data(), kV.data(), 7), -0.99002121843389612, ulps(4)},
    };
    for (const Row& r : rows) EXPECT_TRUE(within(r.got, r.expected, r.tol)) << r.what;
}

TEST(Covariance, SmallExamplesAndArgumentOrder) {
    const double up[] = {1, 2, 3}, down[] = {3, 2, 1};
    EXPECT_BITS(Cov(up, up, 3), 1.0);
    EXPECT_BITS(Cov(up, down, 3), -1.0);
    EXPECT_BITS(Pearson(up, up, 3), 1.0);
    EXPECT_BITS(Pearson(up, down, 3), -1.0);
    // The products commute, so the covariance is symmetric to the bit.
    EXPECT_BITS(Cov(kU.data(), kV.data(), 7), Cov(kV.data(), kU.data(), 7));
}

TEST(Covariance, DegenerateSamples) {
    const double one[] = {4.5}, two_a[] = {1, 3}, two_b[] = {2, -2};
    const double flat[] = {2.5, 2.5, 2.5, 2.5}, other[] = {1, 7, 3, 4};
    const double with_nan[] = {1, kNaN, 3}, plain3[] = {1, 2, 3};
    const double with_inf[] = {1, kInf, 3};
    struct Row {
        const char* what;
        double got, expected;
    } rows[] = {
        // n = 0 reads nothing: 0.0 / (0 - 1) is -0.0; Pearson's product is 0.
        {"Cov n=0", Cov(nullptr, nullptr, 0), -0.0},
        {"Pearson n=0", Pearson(nullptr, nullptr, 0), 0.0},
        // n = 1 divides 0 by 0.
        {"Cov n=1", Cov(one, one, 1), kNaN},
        {"Pearson n=1", Pearson(one, one, 1), kNaN},
        {"Cov n=2", Cov(two_a, two_b, 2), -4.0},
        {"Pearson n=2", Pearson(two_a, two_b, 2), -1.0},
        // A constant sample: zero variance, and the correlation is exactly 0.0.
        {"Cov constant", Cov(flat, flat, 4), 0.0},
        {"Pearson constant first", Pearson(flat, other, 4), 0.0},
        {"Pearson constant second", Pearson(other, flat, 4), 0.0},
        // NaN or Inf in the data: the variance product is NaN, not 0.
        {"Cov NaN", Cov(with_nan, plain3, 3), kNaN},
        {"Pearson NaN", Pearson(with_nan, plain3, 3), kNaN},
        {"Pearson Inf", Pearson(with_inf, plain3, 3), kNaN},
    };
    for (const Row& r : rows) EXPECT_BITS(r.got, r.expected) << r.what;
}

// A column-major table of n observations on p variables, with guard cells.
std::vector<double> random_table(std::mt19937& gen, int n, int p) {
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<double> X(static_cast<std::size_t>(n) * p);
    for (double& v : X) v = u(gen);
    return X;
}

TEST(CovarianceMatrix, MatchesR) {
    // Rscript -e 'x <- c(2.5,-1.25,3.75,0.5,8,-4.125,6.5,1); y <- c(1,3,-2,7.5,0.25,4,-3.5,9);
    //   X <- cbind(x, y, rep(0.5, 8), 2*x + y);
    //   cat(sprintf("%.17g", c(colMeans(X), cov(X), suppressWarnings(cor(X)))))'
    // R gives NA where the constant third variable enters a correlation; the
    // library gives 0.0 there, its diagonal element included.
    std::vector<double> X;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 8; ++i)
            X.push_back(j == 0 ? kX[i] : j == 1 ? kY[i] : j == 2 ? 0.5 : 2 * kX[i] + kY[i]);
    const double means[] = {2.109375, 2.40625, 0.5, 6.625};
    const double cov[] = {15.827845982142858, -10.55078125, 0, 21.104910714285715,
                          -10.55078125, 19.034598214285715, 0, -2.0669642857142856,
                          0, 0, 0, 0,
                          21.104910714285715, -2.0669642857142856, 0, 40.142857142857146};
    const double cor[] = {1, -0.60785760423722068, 0, 0.83727567003387049,
                          -0.60785760423722068, 1, 0, -0.074775095384486165,
                          0, 0, 0, 0,
                          0.83727567003387049, -0.074775095384486165, 0, 1};
    tvtest::Guarded<double> m(4, kNaN, -7.0), S(16, kNaN, -7.0), R(16, kNaN, -7.0);
    MeanVector(X.data(), m.data(), 8, 4);
    EXPECT_EQ(CovMatrix(X.data(), S.data(), 8, 4), StatusOk);
    CorrelationMatrix(X.data(), R.data(), 8, 4);
    for (int j = 0; j < 4; ++j) EXPECT_BITS(m[j], means[j]) << "mean " << j;
    for (int e = 0; e < 16; ++e) {
        EXPECT_TRUE(within(S[e], cov[e], exact())) << "cov element " << e;
        EXPECT_TRUE(within(R[e], cor[e], ulps(2))) << "cor element " << e;
    }
    EXPECT_TRUE(m.intact() && S.intact() && R.intact());
}

TEST(CovarianceMatrix, BlocksOfTheTable) {
    // Variables are consecutive blocks of n values.
    const double X[] = {1, 2, 3, 10, 20, 30};
    double m[2];
    MeanVector(X, m, 3, 2);
    EXPECT_BITS(m[0], 2.0);
    EXPECT_BITS(m[1], 20.0);
    double S[4];
    ASSERT_EQ(CovMatrix(X, S, 3, 2), StatusOk);
    EXPECT_BITS(S[0], 1.0);
    EXPECT_BITS(S[1], 10.0);
    EXPECT_BITS(S[2], 10.0);
    EXPECT_BITS(S[3], 100.0);
}

// The matrices reuse each variable's mean and variance and fill one triangle;
// every element must still be the bits of a fresh Cov or Pearson call.
TEST(CovarianceMatrix, EveryElementIsTheTwoSampleCall) {
    std::mt19937 gen(20270101);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 1 + static_cast<int>(gen() % 12), p = 1 + static_cast<int>(gen() % 6);
        std::vector<double> X = random_table(gen, n, p);
        if (trial % 4 == 1) std::fill(X.begin(), X.begin() + n, 3.25);  // a constant variable
        if (trial % 4 == 2) X[gen() % X.size()] = kNaN;
        if (trial % 4 == 3) X[gen() % X.size()] = -kInf;
        tvtest::Guarded<double> S(p * p, 0.0, 99.0), R(p * p, 0.0, 99.0), m(p, 0.0, 99.0);
        ASSERT_EQ(CovMatrix(X.data(), S.data(), n, p), StatusOk);
        CorrelationMatrix(X.data(), R.data(), n, p);
        MeanVector(X.data(), m.data(), n, p);
        for (int k = 0; k < p; ++k) {
            const double* vk = X.data() + k * n;
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += vk[i];
            EXPECT_BITS(m[k], sum / n);
            for (int q = 0; q < p; ++q) {
                const double* vq = X.data() + q * n;
                EXPECT_BITS(S[k * p + q], Cov(vk, vq, n)) << "trial " << trial;
                const double expected = q >= k ? Pearson(vk, vq, n) : Pearson(vq, vk, n);
                EXPECT_BITS(R[k * p + q], expected) << "trial " << trial;
            }
        }
        EXPECT_TRUE(S.intact() && R.intact() && m.intact());
    }
}

TEST(CovarianceMatrix, EmptyTableWritesNothing) {
    tvtest::Guarded<double> S(0, 0.0, 5.0), R(0, 0.0, 5.0), m(0, 0.0, 5.0);
    const double X[] = {1.0};
    EXPECT_EQ(CovMatrix(X, S.data(), 1, 0), StatusOk);
    CorrelationMatrix(X, R.data(), 1, 0);
    MeanVector(X, m.data(), 1, 0);
    EXPECT_TRUE(S.intact() && R.intact() && m.intact());
}

// NIST StRD univariate sets: the mean from MeanVector (one variable) and the
// standard deviation as sqrt(Cov(x, x)).  The required digits are the log
// relative errors measured, rounded down; they are printed for the record.
// Tables of n x p or matrices of p x p beyond 2^31 - 1 elements are refused
// before anything is read or written.
TEST(CovarianceMatrix, SizesBeyond32BitsTouchNothing) {
    const tv_long sizes[][2] = {{65536, 65536}, {2, 1073741824}, {1, 46341}, {2147483647, 2}};
    for (const auto& np : sizes) {
        SCOPED_TRACE(testing::Message() << np[0] << " x " << np[1]);
        const bool table_too_large = static_cast<long long>(np[0]) * np[1] > 2147483647;
        tvtest::Guarded<double> X(4, 1.0, -77.0), out(4, 2.0, -77.0);
        if (table_too_large) MeanVector(X.data(), out.data(), np[0], np[1]);
        EXPECT_EQ(CovMatrix(X.data(), out.data(), np[0], np[1]), StatusNoMemory);
        CorrelationMatrix(X.data(), out.data(), np[0], np[1]);
        EXPECT_TRUE(X.intact() && out.intact());
        EXPECT_BITS(out[0], 2.0);
    }
}

TEST(Covariance, NistUnivariate) {
    struct Row {
        const nist_set* set;
        std::size_t n;
        double min_mean_lre, min_sd_lre;
    } rows[] = {
        {&kLewSet, 200, 15, 15},     {&kLotterySet, 218, 15, 15}, {&kMavroSet, 50, 15, 12},
        {&kMichelsoSet, 100, 15, 13}, {&kNumAcc1Set, 3, 15, 15},  {&kNumAcc2Set, 1001, 14, 14},
        {&kNumAcc3Set, 1001, 15, 9},  {&kNumAcc4Set, 1001, 14, 8}, {&kPiDigitsSet, 5000, 15, 14},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(r.set->n, r.n) << r.set->name;
        const tv_long n = static_cast<tv_long>(r.n);
        double mean;
        MeanVector(r.set->x, &mean, n, 1);
        const double sd = std::sqrt(Cov(r.set->x, r.set->x, n));
        const double lre_mean = log_relative_error(mean, r.set->mean);
        const double lre_sd = log_relative_error(sd, r.set->sd);
        std::printf("  NIST %-9s mean LRE %5.2f  sd LRE %5.2f\n", r.set->name, lre_mean, lre_sd);
        EXPECT_GE(lre_mean, r.min_mean_lre) << r.set->name;
        EXPECT_GE(lre_sd, r.min_sd_lre) << r.set->name;
    }
}

}  // namespace
