// Normality tests from the empirical distribution function and from moments.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using OneSample = double(TV_STD*)(const double*, tv_long, double*);

// KolmogorovSimpleTest against N(5, 1), in the (x, n, p) shape of the others.
double TV_STD SimpleAt5(const double* x, tv_long n, double* p) { return KolmogorovSimpleTest(x, 5.0, 1.0, n, p); }

// Kolmogorov on the values mapped through Phi(x - 5), the same hypothesis.
double TV_STD UniformAt5(const double* x, tv_long n, double* p) {
    std::vector<double> u(n > 0 ? n : 0);
    for (tv_long i = 0; i < n; ++i) u[i] = NormalDistribution(x[i] - 5.0);
    return Kolmogorov(u.data(), n, p);
}

const std::vector<double> kNear = {4.21, 5.03, 3.87, 6.12, 4.95, 5.48, 4.66, 5.91,
                                   3.42, 5.27, 4.80, 6.45, 4.13, 5.02, 5.66};
const std::vector<double> kSkewed = {0.12, 0.35, 2.91, 0.07, 1.44, 0.58, 0.23, 4.87, 0.91, 0.31, 1.12, 0.05, 0.66,
                                     2.05, 0.19, 0.42, 3.30, 0.81, 0.14, 1.73, 0.27, 0.98, 0.09, 6.21, 0.50};

std::vector<double> negated(std::vector<double> x) {
    for (double& v : x) v = -v;
    return x;
}

struct Reference {
    const char* name;
    OneSample test;
    double statistic, p;
};

// Reference values from R 4.2 (options(digits = 17)), the statistics from
// their definitions with x as the sample, xs = sort(x), m = mean(x), s = sd(x),
// F = pnorm((xs - m)/s), i = 0:(n-1), e = (1 + 2i)/(2n), m2, m3, m4 the
// central moments with divisor n and S2, S3, S4 the central sums:
//   A2 <- -2*sum(log(1-F)*(1-e) + log(F)*e) - n
//        1 - pnorm(-2.7057 + 1.7154*asinh((A2 - 0.0925)/0.1043))
//   W2 <- 1/(12*n) + sum((F - e)^2);                      plnorm(W2, -2.9794, 0.533)
//   D  <- ks.test(x, "pnorm", m, s)$statistic;           pgamma((1+6*n*D)/6/sqrt(n) - 0.2951, 4.9014, scale=0.0691)
//   Dp <- max(0, (i+1)/n - F);                           plnorm((1+6*n*Dp)^2/9/n, 0.1164, 0.5436)
//   D5 <- ks.test(x, "pnorm", 5, 1)$statistic;           K(sqrt(n)*D5),
//        K(x) = 1 - 2*sum((-1)^(0:99)*exp(-2*(1:100)^2*x^2))  (also for ks.test(pnorm(x, 5, 1), "punif"))
//   Dg <- sum((i + 1 - (n+1)/2)*xs)/n^2/sqrt(m2);        pnorm(sqrt(n)*(Dg - 0.28209479)/0.02998598)
//   G2 <- (n*(n+1)*S4 - 3*(n-1)*S2^2)/((n-1)*(n-2)*(n-3)*s^4)
//        pnorm(G2/sqrt(24*n*(n-1)^2/((n-3)*(n-2)*(n+3)*(n+5))))
//   G1 <- n*S3/((n-1)*(n-2)*s^3);                        pnorm(G1/sqrt(6*n*(n-1)/((n-2)*(n+1)*(n+3))))
//   a  <- sum(abs(x-m))/(n*sqrt(m2));                    pnorm(sqrt(n)*(a - 0.797884560803)/0.212297766)
//   JB <- n*((m3/m2^1.5)^2/6 + (m4/m2^2 - 3)^2/24);      pchisq(JB, 2, lower.tail = FALSE)
// The moment statistics agree to the rounding of the one-pass spread; the
// distribution-function statistics carry the absolute error of the library's
// NormalDistribution in F(i) (up to 1e-11 each: about 6e-12 seen in D, 2e-11
// in A^2); the probabilities carry the absolute accuracy of the library's
// distribution functions (whose lower normal tail is 0.5 - 0.5 g, so tiny p
// are checked in absolute terms).
const tvtest::Tolerance kStatistic = rel(1e-12);
const tvtest::Tolerance kEdfStatistic = abs_tol(1e-10);
const tvtest::Tolerance kProbability = abs_tol(1e-10);

void check_table(const std::vector<double>& sample, const std::vector<Reference>& table, const char* label) {
    for (const Reference& r : table) {
        tvtest::Guarded<double> x(sample, -777.0);
        double p = -1;
        const double stat = r.test(x.data(), static_cast<tv_long>(sample.size()), &p);
        const std::string name = r.name;
        const bool edf = name != "DAgostinoTest" && name != "KurtosisTest" && name != "SkewnessTest" &&
                         name != "GearyTest" && name != "JarqueBeraTest";
        EXPECT_TRUE(within(stat, r.statistic, edf ? kEdfStatistic : kStatistic)) << label << " " << r.name;
        EXPECT_TRUE(within(p, r.p, kProbability)) << label << " " << r.name;
        EXPECT_TRUE(x.intact()) << label << " " << r.name;
        for (std::size_t i = 0; i < sample.size(); ++i) EXPECT_BITS(x[i], sample[i]) << label << " " << r.name;
    }
}

TEST(NormalityTests, NearNormalSampleAgreesWithR) {
    check_table(kNear, {
        {"AndersonDarlingTest", AndersonDarlingTest, 0.12250785802924291, 0.98674758891643366},
        {"CramerVonMisesTest", CramerVonMisesTest, 0.0185075714858315, 0.029028761089481825},
        {"KolmogorovTest", KolmogorovTest, 0.088473290651576719, 0.012740766731915163},
        {"SmirnovTest", SmirnovTest, 0.088473290651576719, 0.12116975999909745},
        {"KolmogorovSimpleTest", SimpleAt5, 0.10026159729730538, 0.0018054929892670213},
        {"Kolmogorov", UniformAt5, 0.10026159729730538, 0.0018054929892670213},
        {"DAgostinoTest", DAgostinoTest, 0.28453661826314686, 0.62376572655137141},
        {"KurtosisTest", KurtosisTest, -0.52991809513114285, 0.31819131832350039},
        {"SkewnessTest", SkewnessTest, -0.12129576918201883, 0.41718992300215152},
        {"GearyTest", GearyTest, 0.7990050774143046, 0.5081545185520685},
        {"JarqueBeraTest", JarqueBeraTest, 0.37560707439788116, 0.82877751519139276},
    }, "near-normal");
}

TEST(NormalityTests, SkewedSampleAgreesWithR) {
    check_table(kSkewed, {
        {"AndersonDarlingTest", AndersonDarlingTest, 2.4986155640286363, 5.4886383819119366e-05},
        {"CramerVonMisesTest", CramerVonMisesTest, 0.45361939230874471, 0.9999799376356121},
        {"KolmogorovTest", KolmogorovTest, 0.24340049069114311, 0.99817786563290922},
        {"SmirnovTest", SmirnovTest, 0.24340049069114311, 0.99920587181410936},
        {"KolmogorovSimpleTest", SimpleAt5, 0.87543453724145703, 1},
        {"Kolmogorov", UniformAt5, 0.87543453724145703, 1},
        {"DAgostinoTest", DAgostinoTest, 0.23524457064467572, 2.8139155128665716e-15},
        {"KurtosisTest", KurtosisTest, 3.9333456786202561, 0.9999935573846549},
        {"SkewnessTest", SkewnessTest, 2.0408988121087841, 0.99999462452659993},
        {"GearyTest", GearyTest, 0.72726668056975685, 0.048138203641882586},
        {"JarqueBeraTest", JarqueBeraTest, 24.420662186977548, 4.9787530318694006e-06},
    }, "skewed");
}

// Mirrored, the largest deviation lies below the model (F(i) above i/n): the
// Kolmogorov D is D- and SmirnovTest reports the smaller D+.  From R as above
// with x <- -x:  Dp, Dm <- max(0, F - i/n) and their probabilities.
TEST(NormalityTests, KolmogorovTakesTheLowerDeviationWhereItIsLarger) {
    check_table(negated(kSkewed), {
        {"KolmogorovTest", KolmogorovTest, 0.24340049069114311, 0.99817786563290922},
        {"SmirnovTest", SmirnovTest, 0.23015837557862306, 0.99845118065653948},
    }, "mirrored");
}

// 99 zeros and 1000: mean 10, s 100 and z = 9.9 for the outlier, whose
// F rounds to exactly 1 (here and in R).  Its term is left out of the sum while
// -n is still subtracted.  From R:
//   x <- c(rep(0, 99), 1000); F, e as above; k <- F > 0 & F < 1
//   A2 <- -2*sum((log(1-F)*(1-e) + log(F)*e)[k]) - 100    # 37.715247594895573, p = 0
TEST(NormalityTests, AndersonDarlingLeavesOutTermsWithFExactlyOne) {
    std::vector<double> x(100, 0.0);
    x[99] = 1000;
    EXPECT_BITS(NormalDistribution(9.9), 1.0);
    double p = -1;
    const double a2 = AndersonDarlingTest(x.data(), 100, &p);
    EXPECT_TRUE(within(a2, 37.715247594895573, kEdfStatistic));
    EXPECT_TRUE(within(p, 0.0, kProbability));
}

// Closed forms: a symmetric sample with m4 = 3 m2^2 (a sixth of the values at
// each of +-1) has JB = 0 and p = 1; (1, 2, 3) has G1 = 0 and p = 0.5.
TEST(NormalityTests, MomentTestsAtTheirNullValues) {
    const std::vector<double> six = {-1, 0, 0, 0, 0, 1};
    double p = -1;
    EXPECT_BITS(JarqueBeraTest(six.data(), 6, &p), 0.0);
    EXPECT_BITS(p, 1.0);
    const std::vector<double> three = {1, 2, 3};
    p = -1;
    EXPECT_BITS(SkewnessTest(three.data(), 3, &p), 0.0);
    EXPECT_BITS(p, 0.5);
}

// With the caller's mean and sd there is no zero-spread branch: a constant
// sample is tested.  (2, 2, 2) against N(2, 1) has F = 0.5 throughout, so
// D+ = D- = 0.5, and p = K(sqrt(3)/2) = 0.55869444221380271 (R, K as above).
TEST(NormalityTests, KolmogorovSimpleTestsConstantSamples) {
    const std::vector<double> x = {2, 2, 2};
    double p = -1;
    EXPECT_BITS(KolmogorovSimpleTest(x.data(), 2.0, 1.0, 3, &p), 0.5);
    EXPECT_TRUE(within(p, 0.55869444221380271, kProbability));
}

// Degenerate input: each routine's documented value, p either written or
// left alone, and nothing written outside the sample and p.
constexpr double kUnchanged = -12345.0;

struct Degenerate {
    const char* what;
    std::vector<double> x;
    tv_long n;
    double statistic, p;  // p == kUnchanged: p must not be written
};

void check_degenerate(const char* name, OneSample test, const std::vector<Degenerate>& rows) {
    for (const Degenerate& r : rows) {
        tvtest::Guarded<double> x(r.x, -777.0);
        tvtest::Guarded<double> p(1, kUnchanged, -888.0);
        const double stat = test(x.data(), r.n, p.data());
        EXPECT_BITS(stat, r.statistic) << name << ": " << r.what;
        EXPECT_BITS(p[0], r.p) << name << ": " << r.what;
        EXPECT_TRUE(x.intact() && p.intact()) << name << ": " << r.what;
        for (std::size_t i = 0; i < r.x.size(); ++i) EXPECT_BITS(x[i], r.x[i]) << name << ": " << r.what;
    }
}

// Rows shared by every routine that estimates the spread.
std::vector<Degenerate> common_rows(double zero_spread_p) {
    return {
        {"n = 0", {}, 0, kNaN, kNaN},
        {"n < 0", {1, 2, 3}, -3, kNaN, kNaN},
        {"constant (2, 2, 2)", {2, 2, 2}, 3, 0.0, zero_spread_p},
        // 0.1 is not representable: the computed spread is -1.7e-18 (s^2) or
        // -1.2e-18 (m2), taken as zero spread.
        {"constant (0.1, 0.1, 0.1)", {0.1, 0.1, 0.1}, 3, 0.0, zero_spread_p},
        {"constant n = 8", {-3.5, -3.5, -3.5, -3.5, -3.5, -3.5, -3.5, -3.5}, 8, 0.0, zero_spread_p},
        {"NaN", {1, 2, kNaN, 4, 7}, 5, kNaN, kNaN},
        {"NaN first", {kNaN, 2, 3, 4, 7}, 5, kNaN, kNaN},
        {"+inf", {1, 2, kInf, 4, 7}, 5, kNaN, kNaN},
        {"-inf", {-kInf, 2, 3, 4, 7}, 5, kNaN, kNaN},
    };
}

std::vector<Degenerate> with(std::vector<Degenerate> rows, std::vector<Degenerate> more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

TEST(NormalityTests, DegenerateSamplesOfTheDistributionFunctionTests) {
    // n = 1: the divisor n - 1 makes the spread 0/0.
    const std::vector<Degenerate> rows = with(common_rows(kUnchanged), {{"n = 1", {3.5}, 1, kNaN, kNaN}});
    check_degenerate("AndersonDarlingTest", AndersonDarlingTest, rows);
    check_degenerate("CramerVonMisesTest", CramerVonMisesTest, rows);
    check_degenerate("KolmogorovTest", KolmogorovTest, rows);
    check_degenerate("SmirnovTest", SmirnovTest, rows);
}

TEST(NormalityTests, DegenerateSamplesOfTheMomentTests) {
    // Zero spread is tested before the minimum size, so constant samples of
    // any n >= 2 give 0.
    check_degenerate("DAgostinoTest", DAgostinoTest, with(common_rows(0.0), {{"n = 1", {3.5}, 1, 0.0, 0.0}}));
    check_degenerate("KurtosisTest", KurtosisTest,
                     with(common_rows(kUnchanged), {{"n = 1", {3.5}, 1, kNaN, kNaN},
                                                    {"n = 3", {1, 2, 4}, 3, kNaN, kNaN},
                                                    {"constant n = 2", {2, 2}, 2, 0.0, kUnchanged}}));
    check_degenerate("SkewnessTest", SkewnessTest,
                     with(common_rows(kUnchanged), {{"n = 1", {3.5}, 1, kNaN, kNaN},
                                                    {"n = 2", {1, 2}, 2, kNaN, kNaN}}));
    // m2 has divisor n: one value is a zero spread.
    const std::vector<Degenerate> by_n = with(common_rows(kUnchanged), {{"n = 1", {3.5}, 1, 0.0, kUnchanged}});
    check_degenerate("GearyTest", GearyTest, by_n);
    check_degenerate("JarqueBeraTest", JarqueBeraTest, by_n);
}

double TV_STD SimpleSd0(const double* x, tv_long n, double* p) { return KolmogorovSimpleTest(x, 2.0, 0.0, n, p); }
double TV_STD SimpleSdNaN(const double* x, tv_long n, double* p) { return KolmogorovSimpleTest(x, 2.0, kNaN, n, p); }
double TV_STD SimpleMeanNaN(const double* x, tv_long n, double* p) { return KolmogorovSimpleTest(x, kNaN, 1.0, n, p); }

TEST(NormalityTests, DegenerateInputOfTheGivenDistributionTests) {
    // Kolmogorov with n = 0 gives D = 0 and LambdaDistribution(0) = 0.
    check_degenerate("Kolmogorov", Kolmogorov, {
        {"n = 0", {}, 0, 0.0, 0.0},
        {"n < 0", {0.5}, -1, kNaN, kNaN},
        {"NaN", {0.2, kNaN, 0.7}, 3, kNaN, kNaN},
        {"one value 0.25", {0.25}, 1, 0.75, LambdaDistribution(0.75)},
        {"infinite values", {kInf, 0.1, 0.5, 0.7, -kInf}, 5, kNaN, kNaN},
        {"+inf alone", {0.5, kInf}, 2, kNaN, kNaN},
    });
    check_degenerate("KolmogorovSimpleTest", SimpleAt5, {
        {"n = 0", {}, 0, kNaN, kNaN},
        {"NaN", {4, kNaN, 6}, 3, kNaN, kNaN},
        {"infinite values", {kInf, 4, 5, 6, -kInf}, 5, kNaN, kNaN},
        {"-inf alone", {-kInf, 5}, 2, kNaN, kNaN},
    });
    check_degenerate("KolmogorovSimpleTest sd = 0", SimpleSd0, {{"sd = 0", {1, 2, 3}, 3, kNaN, kNaN}});
    check_degenerate("KolmogorovSimpleTest sd NaN", SimpleSdNaN, {{"sd NaN", {1, 2, 3}, 3, kNaN, kNaN}});
    check_degenerate("KolmogorovSimpleTest mean NaN", SimpleMeanNaN, {{"mean NaN", {1, 2, 3}, 3, kNaN, kNaN}});
}

// The literal definitions, in the library's order of arithmetic, on samples
// with ties, signed zeros and unsorted input: the sorted copy (the fast sort)
// and the one-pass sums must give these bits.
TEST(NormalityTests, MatchLiteralDefinitionsBitForBit) {
    const std::vector<std::vector<double>> samples = {
        {3, -1, 0.0, -0.0, 2, 2, 2, 7.5, -4.25, 1},
        {10.5, 9.75, 11, 10.5, 10.5, 12, 8.25, 10, 11.5, 9},
        kSkewed,
    };
    for (const std::vector<double>& x : samples) {
        const tv_long n = static_cast<tv_long>(x.size());
        std::vector<double> xs = x;
        SortArrayUpI(xs.data(), n);
        double s = 0, q = 0;
        for (double v : xs) {
            s += v;
            q += v * v;
        }
        const double mean = s / n, sd = std::sqrt((q - (n * mean) * mean) / (n - 1));
        double w2 = 0.08333333333333333 / n, dplus = 0, dminus = 0;
        for (tv_long i = 0; i < n; ++i) {
            const double F = NormalDistribution((xs[i] - mean) / sd);
            const double t = F - (1.0 + 2 * i) / 2 / n;
            w2 = w2 + t * t;
            if (static_cast<double>(i + 1) / n - F > dplus) dplus = static_cast<double>(i + 1) / n - F;
            if (F - static_cast<double>(i) / n > dminus) dminus = F - static_cast<double>(i) / n;
        }
        double p = 0;
        EXPECT_BITS(CramerVonMisesTest(x.data(), n, &p), w2);
        EXPECT_BITS(KolmogorovTest(x.data(), n, &p), dminus > dplus ? dminus : dplus);
        EXPECT_BITS(SmirnovTest(x.data(), n, &p), dplus);
        double wsum = 0;
        for (tv_long i = 0; i < n; ++i) wsum += (i + 0.5 - 0.5 * n) * xs[i];
        // D'Agostino takes its sums in the caller's order.
        double su = 0, qu = 0;
        for (double v : x) {
            su += v;
            qu += v * v;
        }
        const double mu = su / n, m2 = (qu - (n * mu) * mu) / n;
        EXPECT_BITS(DAgostinoTest(x.data(), n, &p), wsum / n / n / std::sqrt(m2));
    }
}

}  // namespace
