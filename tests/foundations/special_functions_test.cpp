// Special functions: incomplete gamma and beta, log-gamma, beta, log-factorial
// of doubles, Bessel I_nu, GammaInteger and the small helpers.
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "support/digest.hpp"
#include "tavrel.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace el = tv::internal;
using tvtest::abs_tol;
using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::Tolerance;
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

TEST(SpecialFunctions, IncompleteGammaSeriesLosesAccuracyWithTheShape) {
    // The series stops when a term falls below 1e-12 absolute, while its terms
    // start at 1/a and fall slowly near x = a: the neglected tail grows about
    // linearly with a (6e-10 at a = 1e4, 7e-8 at a = 1e6).  The fraction side
    // (x > a + 1) keeps ln Gamma's accuracy.
    // R 4.x: a <- c(1e4,1e5,1e6,1e4,1e5,1e6); x <- c(1e4+1,1e5+1,1e6+1,1e4-50,1e5-200,1e6-1000);
    //        cat(sprintf("{%s, %s, %.17g},\n", a, x, pgamma(x,a)), sep="")
    const std::vector<Case2> series_side = {
        {10000, 10001, 0.50531893196221855}, {1e+05, 100001, 0.50168207890970717},
        {1e+06, 1000001, 0.50053192274206748}, {10000, 9950, 0.3094178848611826},
        {1e+05, 99800, 0.263751142923979},   {1e+06, 999000, 0.15865521357430365},
    };
    for (const auto& c : series_side) {
        SCOPED_TRACE(::testing::Message() << "a=" << c.a << " x=" << c.x);
        const double err = Gamma(c.a, c.x) - c.expected;
        EXPECT_LT(std::fabs(err), 1e-13 * c.a);
        EXPECT_GT(std::fabs(err), 1e-14 * c.a);  // the truncation is real, not ln Gamma's
    }
    // R 4.x: cat(sprintf("%.17g", pgamma(c(10002,10100), 1e4)))
    EXPECT_TRUE(within(Gamma(1e4, 10002), 0.50930725793258214, abs_tol(3e-11)));
    EXPECT_TRUE(within(Gamma(1e4, 10100), 0.84134875044717972, abs_tol(3e-11)));
}

TEST(SpecialFunctions, IncompleteGammaClosedForms) {
    for (double x : {0.01, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(within(Gamma(1.0, x), 1.0 - el::exp(-x), abs_tol(1e-10)));
        EXPECT_TRUE(within(GammaIncomplete(1.0, x), 1.0 - el::exp(-x), abs_tol(1e-6)));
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
    EXPECT_TRUE(within(LogEuler(0.5), el::log(std::sqrt(3.141592653589793)), abs_tol(2e-10)));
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
    EXPECT_BITS(LogFactorialD(2.5), el::log(2.0) + (el::log(1.0) + 0.0));
    EXPECT_BITS(LogFactorialD(3.7), el::log(3.0) + (el::log(2.0) + (el::log(1.0) + 0.0)));
    EXPECT_TRUE(within(LogFactorialD(3.7), el::log(6.0), ulps(2)));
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
    EXPECT_TRUE(within(LogFactorialD(9007199254740992.0), 9007199254740992.0 * (el::log(9007199254740992.0) - 1),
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
                sum = sum + el::exp((static_cast<double>(2 * i) + nu) * el::log(x / 2.0) - LogFactorial(i) -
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
    EXPECT_BITS(PowerOf(2.5, 1.5), el::exp(el::log(2.5) * 1.5));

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
    for (tv_long a : std::vector<tv_long>{-37, -20, -3, -2, -1, 0, 1, 2, 3, 19, 1000, small, big}) {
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

// Gamma(double, double) exactly as written: no iteration limit and no guard.
// Only for arguments on which its stopping tests are met.
double gamma_series_uncapped(double a, double x) {
    double del = 1.0 / a, sum = del, ap = a;
    for (;;) {
        ap = ap + 1.0;
        del = (x / ap) * del;
        sum = sum + del;
        if (del < 1e-12) break;
    }
    if (x < 1e-12) return 0.0;
    const double L = (el::log(x) * a - x) - LogGamma(a);
    if (std::fabs(L) >= 500.0) return 0.0;
    return el::exp(L) * sum;
}

double gamma_fraction_uncapped(double a, double x) {
    double n0 = 0.0, d0 = 1.0, n1 = 1.0, d1 = x, gold = 1.0, fac = 1.0, g = 1.0;
    for (double n = 1.0;; n += 1.0) {
        n0 = ((n - a) * n0 + n1) * fac;
        d0 = ((n - a) * d0 + d1) * fac;
        n1 = n * n1 * fac + x * n0;
        d1 = n * d1 * fac + x * d0;
        if (d1 != 0.0) {
            fac = 1.0 / d1;
            g = n1 * fac;
            if (std::fabs(gold - g) < 1e-12) break;
            gold = g;
        }
    }
    const double L = (el::log(x) * a - x) - LogGamma(a);
    if (std::fabs(L) >= 500.0) return 1.0;
    return 1.0 - el::exp(L) * g;
}

double gamma_uncapped(double a, double x) {
    return x <= a + 1.0 ? gamma_series_uncapped(a, x) : gamma_fraction_uncapped(a, x);
}

TEST(SpecialFunctions, IncompleteGammaSwitchesToTheFractionJustAboveAPlusOne) {
    for (double a : {0.5, 3.0, 10.0, 100.0, 1e4}) {
        SCOPED_TRACE(a);
        const double above = std::nextafter(a + 1.0, kInf);
        EXPECT_BITS(Gamma(a, a + 1.0), gamma_series_uncapped(a, a + 1.0));
        EXPECT_BITS(Gamma(a, above), gamma_fraction_uncapped(a, above));
        // The two methods meet to ln Gamma's accuracy plus the series' truncation.
        EXPECT_TRUE(within(Gamma(a, a + 1.0), gamma_fraction_uncapped(a, a + 1.0), abs_tol(3e-10 + 1e-13 * a)));
    }
}

TEST(SpecialFunctions, IncompleteGammaCapsAndGuardsChangeNothingInTheDomain) {
    std::vector<double> shapes;
    for (int e = -30; e <= 60; ++e) shapes.push_back(el::pow(10.0, e / 10.0));  // 1e-3 .. 1e6
    for (double a : {1.5, 2.5, 7.0, 1e-300, 1e-100, 1e9, 1e11, 3.7e11, 1e15}) shapes.push_back(a);
    std::size_t rows = 0;
    for (double a : shapes) {
        std::vector<double> xs = {0.0, 1e-13, 1e-12, 1e-6, 0.5, 1.0, a * 0.01, a * 0.5, a * 0.9, a, a + 1.0,
                                  std::nextafter(a + 1.0, 0.0), std::nextafter(a + 1.0, kInf), a + 1.5, a * 1.1,
                                  a * 2.0, a * 3.0 + 5.0, a + 30.0 * std::sqrt(a)};
        if (a > 1e6) xs = {a * 0.999, a, a + 1.0, std::nextafter(a + 1.0, kInf), a * 1.001};
        for (double x : xs) {
            SCOPED_TRACE(::testing::Message() << "a=" << a << " x=" << x);
            EXPECT_BITS(Gamma(a, x), gamma_uncapped(a, x));
            ++rows;
        }
    }
    EXPECT_GT(rows, 1500u);
}

struct BadInput {
    const char* what;
    double a, x, exact_gamma, coarse;  // expected bits; NaN matches any NaN
};

TEST(SpecialFunctions, IncompleteGammaBadInputReturns) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Our rule: NaN in, NaN out; the limit for an infinite argument; shape 0
    // (or a shape whose reciprocal overflows) is the limit a -> 0+; x <= 0 on
    // the fraction's side (shape below -1) is NaN.  The coarse routine's loops
    // are capped by definition and keep what its formulas give.
    const std::vector<BadInput> cases = {
        {"NaN shape", kNaN, 1.0, kNaN, kNaN},
        {"NaN x", 1.0, kNaN, kNaN, kNaN},
        {"NaN shape, x = +inf", kNaN, kInf, kNaN, kNaN},
        {"x = +inf", 2.0, kInf, 1.0, 1.0},
        {"x = +inf, shape 0", 0.0, kInf, 1.0, 1.0},
        {"shape +inf", kInf, 3.0, 0.0, 0.0},
        {"both +inf", kInf, kInf, kNaN, kNaN},
        {"shape -inf", -kInf, 3.0, kNaN, kNaN},
        {"x = -inf", 2.0, -kInf, 0.0, 0.0},
        {"shape 0, x in (0, 1]", 0.0, 0.5, 1.0, 0.0},
        {"shape 0, x = 1", 0.0, 1.0, 1.0, 0.0},
        {"shape 0, x = 0", 0.0, 0.0, 0.0, 0.0},
        {"shape 0, x below 1e-12", 0.0, 1e-13, 0.0, 0.0},
        {"shape 0, x > 1", 0.0, 5.0, 1.0, 1.0},
        {"subnormal shape", tiny, 0.5, 1.0, 0.0},
        {"shape -1, x = 0", -1.0, 0.0, 0.0, 0.0},
        {"shape -2, x = 0", -2.0, 0.0, kNaN, kNaN},
        {"shape -3, x = -1", -3.0, -1.0, kNaN, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(within(Gamma(c.a, c.x), c.exact_gamma, exact()));
        EXPECT_TRUE(within(GammaIncomplete(c.a, c.x), c.coarse, exact()));
        EXPECT_TRUE(within(GammaIncomlete(c.a, c.x), c.coarse, exact()));
    }
    // Negative shapes above -1 are outside the domain but end: the formula's value.
    EXPECT_BITS(Gamma(-0.5, 0.3), gamma_uncapped(-0.5, 0.3));
}

TEST(SpecialFunctions, IncompleteBetaBadInputReturns) {
    EXPECT_TRUE(std::isnan(BDistribution(kNaN, 2, 0.5)));
    EXPECT_TRUE(std::isnan(BDistribution(2, kNaN, 0.5)));
    EXPECT_TRUE(std::isnan(BDistribution(2, 3, kNaN)));
    // Infinite shapes: the limits inside (0, 1), and 0 / 1 at and beyond the ends.
    EXPECT_BITS(BDistribution(kInf, 2, 0.5), 0.0);
    EXPECT_BITS(BDistribution(2, kInf, 0.5), 1.0);
    EXPECT_BITS(BDistribution(kInf, 2, 1.0), 1.0);
    EXPECT_BITS(BDistribution(2, kInf, 0.0), 0.0);
    EXPECT_TRUE(std::isnan(BDistribution(kInf, kInf, 0.5)));
    // Zero and negative shapes: 100 steps at most, whatever the formula gives.
    for (double a : {0.0, -1.0, -2.5}) {
        for (double x : {0.2, 0.5, 0.9}) {
            const double v = BDistribution(a, 2.0, x);
            const double w = BDistribution(2.0, a, x);
            (void)v, (void)w;  // returning is the point
        }
    }
}

// ---- agreement of the three builds on a grid of 10,000 arguments ----
//
// Each routine's 10,000 results are folded into an FNV-1a digest, fixed here:
// the routines use only + - * / and sqrt and the library's own exp, log, pow
// and sin, so all three builds must agree to the last bit.  Should a digest
// differ, measure by how many ulps: run the native tests with
// TAVREL_GRID_DUMP=/tmp/grid.txt, then a DLL's with TAVREL_GRID_REFERENCE=/tmp/grid.txt.

struct GridColumn {
    const char* name;
    std::vector<double> values;
};

std::vector<GridColumn> grid_results() {
    std::vector<GridColumn> cols = {
        {"Gamma", {}},         {"GammaIncomplete", {}}, {"BDistribution", {}},
        {"LogGamma", {}},      {"LogEuler", {}},        {"Beta", {}},
        {"LogFactorialD", {}}, {"Bessel", {}},          {"PowerOf", {}},
        {"Arsh", {}},          {"Combination", {}},     {"LogFactorial", {}},
        {"Bernoulli", {}},     {"GammaInteger", {}},     {"Pow", {}},
        {"Laguerre", {}},       {"Hermite", {}},          {"Legendre", {}},
        {"ChebyshevHermite", {}},
    };
    tvtest::Lcg rng(0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 10000; ++i) {
        const double ua = rng.next(), ub = rng.next();
        const double a = ua * ua * ua * ua * 1000.0 + 1e-3;
        const double x = a * (rng.next() * 3.0);
        const double b = ub * ub * ub * 200.0 + 0.02;
        const double p = rng.next();
        const double lx = rng.next() * 60.0 - 5.0;
        const double nu = rng.next() * 6.0 - 1.0, bx = rng.next() * 30.0;
        const tv_long n = static_cast<tv_long>(rng.next() * 200), k = static_cast<tv_long>(rng.next() * 220) - 10;
        const double px = rng.next() * 6.0 - 3.0;
        const tv_long deg = static_cast<tv_long>(rng.next() * 30), alpha = static_cast<tv_long>(rng.next() * 10) - 3;
        const tv_long ia = static_cast<tv_long>(rng.next() * 41) - 20, ik = static_cast<tv_long>(rng.next() * 80);
        const double gi = std::floor(rng.next() * 360.0) / 2.0;
        const double r[] = {Gamma(a, x),
                            GammaIncomplete(a, x),
                            BDistribution(a, b, p),
                            LogGamma(a),
                            LogEuler(lx),
                            Beta(a, b),
                            LogFactorialD(p * 300.0),
                            Bessel(nu, bx),
                            PowerOf(x, lx),
                            Arsh(lx * lx * lx - 5.0),
                            Combination(n, k),
                            LogFactorial(n),
                            Bernoulli(n % 40, lx / 10.0),
                            GammaInteger(gi),
                            Pow(ia, ik),
                            Laguerre(alpha, deg, px),
                            Hermite(deg, px),
                            Legendre(deg, px / 3.0),
                            ChebyshevHermite(deg, px)};
        for (std::size_t c = 0; c < cols.size(); ++c) cols[c].values.push_back(r[c]);
    }
    return cols;
}

std::uint64_t fnv1a(const std::vector<double>& v) {
    tvtest::Digest d;
    d.add(v);
    return d.value();
}

TEST(SpecialFunctionsAcrossBuilds, GridDigests) {
    // Every routine, exp, log, pow and sin included, gives the same bits in
    // all three builds.
    const std::vector<std::pair<const char*, std::uint64_t>> fixed = {
        {"Gamma", 0xcec74b93959fd001ull},
        {"GammaIncomplete", 0x2aab5c91c0e83e85ull},
        {"BDistribution", 0x0a26144cda03302bull},
        {"LogGamma", 0x189e21d2df2b6befull},
        {"LogEuler", 0x83b228c6c91faf61ull},
        {"Beta", 0xf9bcf8bde6002ae2ull},
        {"LogFactorialD", 0x308e2d23d4542571ull},
        {"Bessel", 0xc2b4c32289e9d231ull},
        {"PowerOf", 0x39825257d989af3cull},
        {"Arsh", 0x3f3f168207224f99ull},
        {"Combination", 0xf9039540afcc5736ull},
        {"LogFactorial", 0xbee53042704d7a96ull},
        {"Bernoulli", 0x23dfb93ef437803aull},
        {"GammaInteger", 0xc8215c6f37f91017ull},
        {"Pow", 0x59658a17ddf705edull},
        {"Laguerre", 0xace634d295add4a7ull},
        {"Hermite", 0x70c39541f1e8a951ull},
        {"Legendre", 0x43a908239ab58882ull},
        {"ChebyshevHermite", 0x8e292236239b4d25ull},
    };
    const std::vector<GridColumn> cols = grid_results();
    for (const auto& c : cols) {
        const std::uint64_t h = fnv1a(c.values);
        std::printf("grid digest %-17s %016llx\n", c.name, static_cast<unsigned long long>(h));
        for (const auto& f : fixed) {
            if (std::string(f.first) == c.name) {
                EXPECT_EQ(h, f.second) << c.name;
            }
        }
    }
    if (const char* path = std::getenv("TAVREL_GRID_DUMP")) {
        FILE* out = std::fopen(path, "w");
        ASSERT_NE(out, nullptr) << path;
        for (const auto& c : cols)
            for (double v : c.values)
                std::fprintf(out, "%s %016llx\n", c.name, static_cast<unsigned long long>(tvtest::bits(v)));
        std::fclose(out);
    }
    if (const char* path = std::getenv("TAVREL_GRID_REFERENCE")) {
        FILE* in = std::fopen(path, "r");
        ASSERT_NE(in, nullptr) << path;
        for (const auto& c : cols) {
            int differ = 0, nan_sign = 0;
            std::uint64_t worst = 0;
            for (double v : c.values) {
                char name[64];
                unsigned long long b = 0;
                ASSERT_EQ(std::fscanf(in, "%63s %llx", name, &b), 2);
                const double ref = tvtest::from_bits(b);
                if (tvtest::bits(ref) == tvtest::bits(v)) continue;
                ++differ;
                if (std::isnan(ref) && std::isnan(v)) {
                    ++nan_sign;
                    continue;
                }
                worst = std::max(worst, static_cast<std::uint64_t>(tvtest::ulp_distance(v, ref)));
            }
            std::printf("grid vs reference %-17s differ %5d/10000 (NaN sign only %d), max %llu ulps\n", c.name,
                        differ, nan_sign, static_cast<unsigned long long>(worst));
        }
        std::fclose(in);
    }
}

}  // namespace
