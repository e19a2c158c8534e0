// Special functions: incomplete gamma and beta, log-gamma, beta, log-factorial
// of doubles, Bessel I_nu, GammaInteger and the small helpers.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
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

}  // namespace
