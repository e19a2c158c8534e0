// Special functions: incomplete gamma and beta, log-gamma, beta, log-factorial
// of doubles, Bessel I_nu, GammaInteger and the small helpers.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::Tolerance;
using tvtest::ulps;
using tvtest::within;

struct Case2 {
    double a, x, expected;
};

// R 4.x: a <- c(0.5,1,1,2.5,3,10,10,100,100,0.1,5,1000,50);
//        x <- c(4,0.5,3,2,4,9,11.5,95,110,0.05,6,1001,40);
//        cat(sprintf("{%s, %s, %.17g},\n", a, x, pgamma(x, a)), sep="")
const std::vector<Case2> kPgamma = {
    {0.5, 4, 0.99532226501895271},   {1, 0.5, 0.39346934028736658},  {1, 3, 0.95021293163213605},
    {2.5, 2, 0.45058404864721979},   {3, 4, 0.76189669444645558},    {10, 9, 0.41259175566805878},
    {10, 11.5, 0.71120546045132871}, {100, 95, 0.31735681116979975}, {100, 110, 0.841721329939913},
    {0.1, 0.05, 0.77553863545103063}, {5, 6, 0.71494349968336879},   {1000, 1001, 0.51681145292978614},
    {50, 40, 0.070335066659394957},
};

TEST(SpecialFunctions, IncompleteGammaAgainstR) {
    // Bounded by ln Gamma's accuracy: its error (at most about 2.2e-10 absolute)
    // enters the prefactor exp(L) and so the result.
    for (const auto& c : kPgamma) {
        SCOPED_TRACE(::testing::Message() << "a=" << c.a << " x=" << c.x);
        EXPECT_TRUE(within(Gamma(c.a, c.x), c.expected, abs_tol(3e-10)));
        // 1e-6 tolerance and at most 100 steps: large shapes lose precision.
        if (c.a <= 10) {
            EXPECT_TRUE(within(GammaIncomplete(c.a, c.x), c.expected, abs_tol(1e-6)));
        }
        EXPECT_BITS(GammaIncomlete(c.a, c.x), GammaIncomplete(c.a, c.x));
    }
}

TEST(SpecialFunctions, IncompleteGammaClosedForms) {
    for (double x : {0.01, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(within(Gamma(1.0, x), 1.0 - std::exp(-x), abs_tol(1e-10)));
        EXPECT_TRUE(within(GammaIncomplete(1.0, x), 1.0 - std::exp(-x), abs_tol(1e-6)));
    }
    EXPECT_TRUE(within(Gamma(0.5, 4.0), std::erf(2.0), abs_tol(1e-10)));
    EXPECT_TRUE(within(GammaIncomplete(0.5, 4.0), std::erf(2.0), abs_tol(1e-7)));
    for (double a : {0.3, 1.0, 7.5, 1e4}) {
        EXPECT_BITS(Gamma(a, 0.0), 0.0);
        EXPECT_BITS(GammaIncomplete(a, 0.0), 0.0);
    }
}

struct Case3 {
    double a, b, x, expected;
};

// R 4.x: a <- c(2,1,0.5,5,10,0.5,30,2,1.5); b <- c(3,1,0.5,2,10,3,40,30,2.5);
//        x <- c(0.5,0.3,0.2,0.9,0.45,0.01,0.5,0.05,0.6);
//        cat(sprintf("{%s, %s, %s, %.17g},\n", a, b, x, pbeta(x, a, b)), sep="")
const std::vector<Case3> kPbeta = {
    {2, 3, 0.5, 0.6875},
    {1, 1, 0.3, 0.29999999999999999},
    {0.5, 0.5, 0.2, 0.29516723530086642},
    {5, 2, 0.9, 0.88573500000000005},
    {10, 10, 0.45, 0.32896408757839246},
    {0.5, 3, 0.01, 0.18625375000000002},
    {30, 40, 0.5, 0.88579988732335113},
    {2, 30, 0.05, 0.4634030901426559},
    {1.5, 2.5, 0.6, 0.82607234206349012},
};

TEST(SpecialFunctions, IncompleteBetaAgainstR) {
    // With B(A, B) > 1e-36 the prefactor is exact up to ln Gamma's error.
    for (const auto& c : kPbeta) {
        SCOPED_TRACE(::testing::Message() << "a=" << c.a << " b=" << c.b << " x=" << c.x);
        EXPECT_TRUE(within(BDistribution(c.a, c.b, c.x), c.expected, abs_tol(3e-10)));
    }
}

TEST(SpecialFunctions, IncompleteBetaStirlingPrefactorLacksItsCorrections) {
    // Below B(A, B) = 1e-36 the prefactor is the bare Stirling form, which
    // leaves out the 1/(12A) + 1/(12B) - 1/(12(A + B)) of the series: here
    // 9.72e-4 too large.  R: pbeta(0.33, 100, 200) = 0.45661816333399774.
    const double r = 0.45661816333399774;
    const double got = BDistribution(100, 200, 0.33);
    const double missing = (1.0 / 100 + 1.0 / 200 - 1.0 / 300) / 12.0;
    EXPECT_TRUE(within(got / r - 1.0, missing, rel(0.01)));
    EXPECT_LT(Beta(100, 200), 1e-36);
}

struct Case1 {
    double x, expected;
};

// R 4.x: x <- c(0.1,0.5,1,1.5,2,3.7,10,100,1000,1e5);
//        cat(sprintf("{%s, %.17g},\n", x, lgamma(x)), sep="")
const std::vector<Case1> kLgamma = {
    {0.1, 2.252712651734206},     {0.5, 0.57236494292470008}, {1, 0},
    {1.5, -0.12078223763524518},  {2, 0},                     {3.7, 1.4280723266653881},
    {10, 12.801827480081469},     {100, 359.1342053695754},   {1000, 5905.2204232091808},
    {1e+05, 1051287.7089736569},
};

TEST(SpecialFunctions, LogGammaAgainstR) {
    // The six-term Lanczos series with its coefficients as written: at most
    // about 2.2e-10 absolute below x = 1000 (largest near x = 20), and about
    // 3e-14 relative above (LogEuler rounds sqrt(2 pi) to 2.506628275, 1.5e-10 in ln).
    for (const auto& c : kLgamma) {
        SCOPED_TRACE(c.x);
        const Tolerance tol = c.x < 1000 ? abs_tol(2.5e-10) : rel(5e-14);
        EXPECT_TRUE(within(LogGamma(c.x), c.expected, tol));
        EXPECT_TRUE(within(LogEuler(c.x), c.expected, tol));
    }
}

TEST(SpecialFunctions, IncompleteBetaEdges) {
    for (double a : {0.5, 2.0, 30.0}) {
        for (double b : {0.7, 3.0}) {
            SCOPED_TRACE(::testing::Message() << "a=" << a << " b=" << b);
            EXPECT_BITS(BDistribution(a, b, 0.0), 0.0);
            EXPECT_BITS(BDistribution(a, b, 1.0), 1.0);
            EXPECT_BITS(BDistribution(a, b, -0.5), 0.0);
            EXPECT_BITS(BDistribution(a, b, 1.5), 1.0);
            EXPECT_BITS(BDistribution(a, b, -kInf), 0.0);
            EXPECT_BITS(BDistribution(a, b, kInf), 1.0);
        }
    }
    // B(1, 1) from ln Gamma is 1 + 2.4e-12, so I_x(1, 1) = x only to about
    // 1.6e-12 (largest at the switch point 2/3), not quite 1e-12.
    for (double x : {0.01, 0.3, 0.5, 2.0 / 3.0, 0.77, 0.999})
        EXPECT_TRUE(within(BDistribution(1, 1, x), x, abs_tol(2e-12))) << x;
    // x = 0.5 is the switch point (1 + 2)/(1 + 5): the complemented branch,
    // that is 1 - I_0.5(3, 2) evaluated with the shapes swapped.
    EXPECT_BITS(BDistribution(2, 3, 0.5), 1.0 - BDistribution(3, 2, 0.5));
    EXPECT_TRUE(within(BDistribution(2, 3, 0.5), 11.0 / 16.0, abs_tol(1e-10)));
}

TEST(SpecialFunctions, LogGammaEdgesAndReflection) {
    EXPECT_TRUE(within(LogGamma(1.0), 0.0, abs_tol(1e-10)));
    EXPECT_TRUE(within(LogGamma(2.0), 0.0, abs_tol(1e-10)));
    EXPECT_TRUE(within(LogEuler(0.5), std::log(std::sqrt(3.141592653589793)), abs_tol(2e-10)));
    // R 4.x: x <- c(0.25,-1.5); cat(sprintf("{%s, %.17g},\n", x, lgamma(x)), sep="")
    // Gamma(x) > 0 at both, so the reflection gives ln Gamma(x).
    EXPECT_TRUE(within(LogEuler(0.25), 1.2880225246980774, abs_tol(2.5e-10)));
    EXPECT_TRUE(within(LogEuler(-1.5), 0.86004701537648109, abs_tol(2.5e-10)));
    // Gamma(x) < 0: the logarithm of a negative sine is NaN.
    for (double x : {-0.5, -0.3, -2.5}) EXPECT_TRUE(std::isnan(LogEuler(x))) << x;
    // ln Gamma(+inf) = +inf; NaN stays NaN.
    EXPECT_BITS(LogGamma(kInf), kInf);
    EXPECT_BITS(LogEuler(kInf), kInf);
    EXPECT_TRUE(std::isnan(LogGamma(kNaN)));
    EXPECT_TRUE(std::isnan(LogEuler(kNaN)));
}

TEST(SpecialFunctions, BetaAgainstR) {
    // R 4.x: a <- c(1,2,0.5,10,3.5); b <- c(1,3,0.5,20,0.7);
    //        cat(sprintf("{%s, %s, %.17g},\n", a, b, beta(a,b)), sep="")
    const std::vector<Case3> cases = {
        {1, 1, 0, 1}, {2, 3, 0, 0.083333333333333329}, {0.5, 0.5, 0, 3.1415926535897936},
        {10, 20, 0, 4.9925087406346787e-09}, {3.5, 0.7, 0, 0.55615136193640768},
    };
    // Three ln Gamma errors of up to 2.2e-10 each enter the exponent.
    for (const auto& c : cases) EXPECT_TRUE(within(Beta(c.a, c.b), c.expected, rel(5e-10))) << c.a << "," << c.b;
    // B(+inf, b) = 0, the limit; the formula would give inf - inf.
    EXPECT_BITS(Beta(kInf, 2.0), 0.0);
    EXPECT_BITS(Beta(2.0, kInf), 0.0);
    EXPECT_TRUE(std::isnan(Beta(kNaN, 2.0)));
}

TEST(SpecialFunctions, LogFactorialOfDoubles) {
    EXPECT_BITS(LogFactorialD(2.5), std::log(2.0) + (std::log(1.0) + 0.0));
    EXPECT_BITS(LogFactorialD(3.7), std::log(3.0) + (std::log(2.0) + (std::log(1.0) + 0.0)));
    EXPECT_TRUE(within(LogFactorialD(3.7), std::log(6.0), ulps(2)));
    for (double x : {0.9, 0.0, -3.0, -kInf, kNaN}) EXPECT_BITS(LogFactorialD(x), 0.0) << x;
    // The same computation under both names, and the same sum as the integer routine.
    for (double x : {1.0, 7.99, 8.0, 170.5, 1000.0}) {
        EXPECT_BITS(LogFactorial(x), LogFactorialD(x));
        EXPECT_BITS(LogFactorialD(x), LogFactorial(static_cast<tv_long>(x)));
    }
    // Beyond 2^53 a double counter cannot pass x: our value is ln Gamma(floor(x) + 1).
    EXPECT_BITS(LogFactorialD(kInf), kInf);
    EXPECT_BITS(LogFactorial(kInf), kInf);
    EXPECT_BITS(LogFactorialD(1e300), LogGamma(1e300 + 1.0));
    EXPECT_TRUE(within(LogFactorialD(9007199254740992.0), 9007199254740992.0 * (std::log(9007199254740992.0) - 1),
                       rel(1e-15 * 40)));
}

TEST(SpecialFunctions, BesselAgainstR) {
    // R 4.x: nu <- c(0,1,0.5,-0.25,0.25,2.5,0,3); x <- c(1,2,0.3,4,4,10,0.01,20);
    //        cat(sprintf("{%s, %s, %.17g},\n", nu, x, besselI(x, nu)), sep="")
    const std::vector<Case2> cases = {
        {0, 1, 1.2660658777520082},       {1, 2, 1.5906368546373291},     {0.5, 0.3, 0.44360422491882012},
        {-0.25, 4, 11.199962669545021},   {0.25, 4, 11.194903623113509},  {2.5, 10, 2028.5127573919353},
        {0, 0.01, 1.0000250001562505},    {3, 20, 34592416.340919621},
    };
    // Each term carries ln Gamma's error (about 2e-10 absolute in the exponent).
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nu=" << c.a << " x=" << c.x);
        EXPECT_TRUE(within(Bessel(c.a, c.x), c.expected, rel(5e-10)));
    }
    EXPECT_BITS(Bessel(1, 0), 0.0);
    EXPECT_TRUE(std::isnan(Bessel(0, 0)));
    EXPECT_TRUE(std::isnan(Bessel(kNaN, 1.0)));
}

TEST(SpecialFunctions, BesselRunningLogFactorialIsTheIntegerRoutine) {
    // The literal sum calls LogFactorial(i) afresh for every term.
    for (double nu : {-0.25, 0.0, 0.25, 1.0, 2.5}) {
        for (double x : {0.3, 1.0, 4.0, 17.0, 55.0}) {
            double sum = 0.0;
            for (tv_long i = 0; i < 50; ++i)
                sum = sum + std::exp((static_cast<double>(2 * i) + nu) * std::log(x / 2.0) - LogFactorial(i) -
                                     LogGamma((static_cast<double>(i) + nu) + 1.0));
            EXPECT_BITS(Bessel(nu, x), sum) << "nu=" << nu << " x=" << x;
        }
    }
}

TEST(SpecialFunctions, GammaIntegerTable) {
    const double sqrt_pi = 1.7724538;
    const std::vector<Case1> cases = {
        {5, 24}, {1, 1}, {2, 1}, {0, 1}, {-3, 1}, {0.5, sqrt_pi}, {2.5, 1.5 * (0.5 * sqrt_pi)},
        {2.3, 0.5 * sqrt_pi}, {1.2, sqrt_pi}, {-0.5, sqrt_pi},
        {kNaN, sqrt_pi},  // the fractional part of NaN is not 0
        {-kInf, 1}, {1e300, kInf}, {kInf, kInf},
    };
    for (const auto& c : cases) EXPECT_BITS(GammaInteger(c.x), c.expected) << c.x;
    // (n - 1)! by repeated products, kept up to the last finite one.
    double f = 1.0;
    for (int k = 2; k <= 171; ++k) {
        EXPECT_BITS(GammaInteger(k), f) << k;
        f = static_cast<double>(k) * f;
    }
    EXPECT_BITS(GammaInteger(172), kInf);
}

TEST(SpecialFunctions, SmallHelpers) {
    EXPECT_BITS(PowerOf(0, 0), 1.0);
    EXPECT_BITS(PowerOf(kNaN, 0), 1.0);
    EXPECT_BITS(PowerOf(0, -1), 0.0);
    EXPECT_BITS(PowerOf(0, kNaN), 0.0);
    EXPECT_TRUE(std::isnan(PowerOf(-8, 1.0 / 3)));
    EXPECT_TRUE(within(PowerOf(2, 10), 1024, ulps(4)));
    EXPECT_BITS(PowerOf(2.5, 1.5), std::exp(std::log(2.5) * 1.5));

    EXPECT_BITS(Arsh(0.0), 0.0);
    for (double x : {0.1, 1.0, 3.0, 1e5}) EXPECT_TRUE(within(Arsh(x), std::asinh(x), ulps(4))) << x;
    // For negative x the sum sqrt(1 + x^2) + x cancels: accuracy is lost, and
    // below about -1e8 it is 0 and the result -inf (the formula as written).
    EXPECT_TRUE(within(Arsh(-1.0), std::asinh(-1.0), ulps(4)));
    EXPECT_BITS(Arsh(-1e9), -kInf);

    const std::vector<std::pair<tv_long, tv_long>> parity = {
        {0, 1}, {-4, 1}, {-3, 0}, {7, 0}, {std::numeric_limits<std::int32_t>::min(), 1},
        {std::numeric_limits<std::int32_t>::max(), 0},
    };
    for (const auto& p : parity) EXPECT_EQ(Parity(p.first), p.second) << p.first;
}

// Pow(long, long) as written: r = a·r, k times.
double pow_literal(tv_long a, tv_long k) {
    double r = 1.0;
    for (tv_long i = 0; i < k; ++i) r = static_cast<double>(a) * r;
    return r;
}

TEST(SpecialFunctions, PowIsRepeatedMultiplication) {
    EXPECT_BITS(Pow(tv_long{-2}, tv_long{3}), -8.0);
    EXPECT_BITS(Pow(tv_long{7}, tv_long{0}), 1.0);
    EXPECT_BITS(Pow(tv_long{7}, tv_long{-1}), 1.0);
    EXPECT_BITS(Pow(tv_long{0}, tv_long{0}), 1.0);
    // Past 2^53 each product rounds: 3^40 by 40 roundings, not pow(3, 40).
    EXPECT_BITS(Pow(tv_long{3}, tv_long{40}), pow_literal(3, 40));
    const tv_long big = std::numeric_limits<std::int32_t>::max(), small = std::numeric_limits<std::int32_t>::min();
    // Once the product is 0 or infinite only its sign changes: counted, not multiplied.
    for (tv_long a : {-37, -20, -3, -2, -1, 0, 1, 2, 3, 19, 1000, small, big}) {
        for (tv_long k = 0; k <= 1200; k += (k < 40 ? 1 : 37)) {
            EXPECT_BITS(Pow(a, k), pow_literal(a, k)) << a << "^" << k;
        }
    }
    const std::vector<std::pair<std::pair<tv_long, tv_long>, double>> huge = {
        {{2, big}, kInf},      {{-2, big}, -kInf},   {{-2, big - 1}, kInf}, {{-1, big}, -1.0},
        {{-1, big - 1}, 1.0},  {{1, big}, 1.0},      {{0, big}, 0.0},       {{small, 3}, -9.9035203142830422e27},
        {{small, big}, -kInf},
    };
    for (const auto& h : huge) EXPECT_BITS(Pow(h.first.first, h.first.second), h.second);
}

}  // namespace
