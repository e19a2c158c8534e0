// Integrated and discrete distributions, the Simpson rule they share, and the
// critical-value rules.
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/simpson.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;
using tv::internal::simpson_panel_rule;
using tv::internal::simpson_panels;
using tv::internal::simpson_weight;

// What each instance reaches against R.  The maximum modulus is limited by
// LogGamma (about 1e-10), the range and the studentized range by the constant
// 2.5066282 taken for sqrt(2 pi) (relative 3e-8) until k grows so large that
// 100 subintervals on [-10, 10] no longer resolve the integrand (k = 50:
// 2e-5), and the inverse by its bisection tolerance of 1e-6.  The binomial
// weights carry the relative error of LogEuler, about 1e-10 per term.
constexpr double kMaximumModulusTol = 1e-9;
constexpr double kInverseMaximumModulusTol = 1e-6;
constexpr double kRangeTol = 5e-8;
constexpr double kBinomialDensityRel = 1e-9;
constexpr double kBinomialTailTol = 5e-10;

// ---- the Simpson rule ----

TEST(SimpsonPanelRule, VisitsPointsByRepeatedAdditionAndEndsWithLoHiLastMidpoint) {
    // N = 6 on [0.1, 0.7]: w = 0.2 per panel; the loop runs for i = 1, 3.
    const simpson_panels rule{0.1, 0.7, 6, simpson_weight::times_width_over_six};
    std::vector<double> seen;
    simpson_panel_rule(rule, [&](double x) {
        seen.push_back(x);
        return 1.0;
    });
    const double w = ((0.7 - 0.1) + (0.7 - 0.1)) / 6.0;
    double e = 0.1 + w;
    double m = w / 2.0 + 0.1;
    std::vector<double> expected;
    for (int i = 1; i < 5; i += 2) {
        expected.push_back(e);
        expected.push_back(m);
        e = e + w;
        m = m + w;
    }
    expected.push_back(0.1);
    expected.push_back(0.7);
    expected.push_back(m);
    ASSERT_EQ(seen.size(), expected.size());  // N + 1 evaluations
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_BITS(seen[i], expected[i]) << "point " << i;
}

TEST(SimpsonPanelRule, SumsInTheWrittenOrderAndAppliesEitherWeight) {
    // f(x) = x^3 - 2x: Simpson is exact for cubics, so both weights land on the
    // integral up to rounding, and each matches the written sums bit for bit.
    auto f = [](double x) { return (x * x) * x - 2.0 * x; };
    const double lo = -1.5, hi = 2.25;
    const int n = 10;
    const double w = ((hi - lo) + (hi - lo)) / n;
    double e = lo + w, m = w / 2.0 + lo, s_end = 0.0, s_mid = 0.0;
    for (int i = 1; i < n - 1; i += 2) {
        s_end = f(e) + s_end;
        s_mid = f(m) + s_mid;
        e = e + w;
        m = m + w;
    }
    const double t = 4.0 * (f(m) + s_mid) + ((f(lo) + f(hi)) + (s_end + s_end));
    const double a = simpson_panel_rule({lo, hi, n, simpson_weight::times_width_over_six}, f);
    const double b = simpson_panel_rule({lo, hi, n, simpson_weight::sixth_times_width}, f);
    EXPECT_BITS(a, t * w / 6.0);
    EXPECT_BITS(b, (t / 6.0) * w);
    const double integral = (tv::internal::pow(hi, 4) - tv::internal::pow(lo, 4)) / 4.0 - (hi * hi - lo * lo);
    EXPECT_TRUE(within(a, integral, abs_tol(1e-13)));
    EXPECT_TRUE(within(b, integral, abs_tol(1e-13)));
}

// The studentized range as the rule's instance over its exported integrand,
// before the cap at 0.99999.
double studentized_range_by_rule(double q, tv_long k, tv_long nu) {
    const double integral = simpson_panel_rule({1e-15, 10.000000000000002, 500, simpson_weight::sixth_times_width},
                                               [&](double s) { return RangeStudentDensity(s, q, k, nu); });
    const double v = nu;
    return integral *
           tv::internal::exp((v * 0.5) * (tv::internal::log(v) - 0.693147180559945) + 0.693147180559945 - LogGamma(v * 0.5));
}

// Each distribution is exactly one instance of the rule over its exported
// integrand: interval, number of subintervals and weight, to the last bit.
TEST(SimpsonPanelRule, EachDistributionIsItsInstanceOverItsIntegrand) {
    {
        const double k = 3, nu = 7, x = 2.4;
        const double logc = ((0.5 * nu) * tv::internal::log(nu) - LogGamma(nu * 0.5)) - tv::internal::log(2.0) * ((nu * 0.5) - 1.0);
        const double expected = simpson_panel_rule({1e-15, 100.0, 10000, simpson_weight::times_width_over_six},
                                                   [&](double s) { return SMMDensity(s, x, k, nu, logc); });
        EXPECT_BITS(SMMDistribution(k, nu, x), expected);
    }
    {
        const double w = 2.7;
        const tv_long k = 4;
        const double integral = simpson_panel_rule({-10.0, 10.0, 100, simpson_weight::sixth_times_width},
                                                   [&](double x) { return RangeDensity(x, w, k); });
        EXPECT_BITS(RangeDistribution(w, k), 4.0 * integral / 2.5066282);
    }
    for (tv_long nu : {1, 9}) {
        SCOPED_TRACE(nu);
        EXPECT_BITS(RangeStudentDistribution(3.3, 3, nu), studentized_range_by_rule(3.3, 3, nu));
    }
}

// ---- studentized maximum modulus, range, studentized range ----

TEST(IntegratedDistributions, PublishedNinetyFivePercentPoints) {
    // Tabulated 95% points: maximum modulus of 2 means with nu = 10 (2.61), the
    // range of 3 normal values (3.314), the studentized range of 3 means with
    // nu = 10 (3.877).
    EXPECT_TRUE(within(SMMDistribution(2, 10, 2.61), 0.95, abs_tol(1e-3)));
    EXPECT_TRUE(within(RangeDistribution(3.314, 3), 0.95, abs_tol(1e-3)));
    EXPECT_TRUE(within(RangeStudentDistribution(3.877, 3, 10), 0.95, abs_tol(1e-3)));
}

TEST(IntegratedDistributions, MaximumModulusIntegrandKeepsItsLogarithmFinite) {
    // Where 2 Phi(x s) <= 1 (x <= 0) the factor 2 Phi(x s) - 1 is taken as
    // 1e-15 (from 1.000000000000001 - 1), so the integrand is tiny, not NaN.
    const double s = 1.5, k = 3, nu = 10, logc = 0.25;
    const double tiny = tv::internal::log(1.000000000000001 - 1.0) * k;
    const double base = (tv::internal::log(s) * (nu - 1.0) + logc) - ((0.5 * nu) * s) * s;
    for (double x : {0.0, -2.0, -kInf}) EXPECT_BITS(SMMDensity(s, x, k, nu, logc), tv::internal::exp(base + tiny)) << x;
    EXPECT_GT(SMMDensity(s, 1e-3, k, nu, logc), 0.0);
}

struct SmmCase {
    double k, nu, x, p;
};

TEST(IntegratedDistributions, MaximumModulusAgreesWithNumericalIntegral) {
    // R: smm <- function(x,k,nu) integrate(function(s) exp(log(nu)*nu/2 - lgamma(nu/2) - log(2)*(nu/2-1)
    //      + (nu-1)*log(s) - nu*s^2/2) * (2*pnorm(x*s)-1)^k, 0, Inf, rel.tol=1e-13)$value; smm(x, k, nu)
    // k = 1 is the two-sided t: x = qt(0.975, 4) gives 0.95.
    const SmmCase cases[] = {
        {2, 10, 2.61, 0.95007543395746219},   {2, 10, 1.5, 0.70707361645920297},
        {3, 5, 3, 0.9228980242511946},        {5, 20, 2.5, 0.90275660258036594},
        {1, 4, 2.776445105, 0.94999999998988049}, {10, 60, 3, 0.96197528630939366},
        {2.5, 7, 2.2, 0.85834158190350718},   {4, 1, 5, 0.77110172545318245},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "k=" << c.k << " nu=" << c.nu << " x=" << c.x);
        EXPECT_TRUE(within(SMMDistribution(c.k, c.nu, c.x), c.p, abs_tol(kMaximumModulusTol)));
    }
}

TEST(IntegratedDistributions, InverseMaximumModulusFindsTheQuantile) {
    // R: uniroot(function(x) smm(x, k, nu) - p, c(1, 10), tol = 1e-13)$root, smm as above.
    const SmmCase cases[] = {
        {2, 10, 2.6091042335806129, 0.95},
        {5, 20, 3.5404170569286122, 0.99},
        {3, 30, 1.27921067143996, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "k=" << c.k << " nu=" << c.nu << " p=" << c.p);
        EXPECT_TRUE(within(InverseSMMDistribution(c.k, c.nu, c.p), c.x, abs_tol(kInverseMaximumModulusTol)));
    }
    // No sign change on [1, 50]: the search runs to the upper end.
    EXPECT_TRUE(within(InverseSMMDistribution(2, 10, 1.5), 50.0, abs_tol(1e-6)));
}

struct RangeCase {
    double w;
    tv_long k;
    double p, tol;
};

TEST(IntegratedDistributions, RangeOfNormalsAgreesWithR) {
    // R: ptukey(w, k, Inf)
    const RangeCase cases[] = {
        {3.314, 3, 0.94995585959314344, kRangeTol}, {1, 2, 0.52049987781305163, kRangeTol},
        {2.5, 5, 0.60745723675873387, kRangeTol},   {4, 10, 0.87314786764908858, kRangeTol},
        {0.2, 3, 0.010965547197496503, kRangeTol},  {6, 20, 0.9963975662351332, kRangeTol},
        {3.5, 50, 0.047363544401862308, 2e-5},  // the rule's 100 subintervals are too coarse here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "w=" << c.w << " k=" << c.k);
        EXPECT_TRUE(within(RangeDistribution(c.w, c.k), c.p, abs_tol(c.tol)));
    }
}

struct StudentRangeCase {
    double q;
    tv_long k, nu;
    double p, tol;
};

TEST(IntegratedDistributions, StudentizedRangeAgreesWithR) {
    // R: ptukey(q, k, nu) for k >= 3, nu >= 3.
    //    For k = 2 the studentized range is sqrt(2)|t|: 2*pt(q/sqrt(2), nu) - 1, exact for every nu
    //    (ptukey itself is off by up to 8e-5 at nu = 2, and does not take nu = 1).
    //    For k >= 3, nu = 1: integrate(function(s) 2*dnorm(s)*ptukey(q*s, k, Inf), 0, Inf, rel.tol=1e-12)$value
    // The error is that of the range (3e-8) except with one degree of freedom,
    // where the chi density does not vanish at 0 (2e-7).
    const StudentRangeCase cases[] = {
        {3.877, 3, 10, 0.95001291124647758, 5e-8}, {3.5, 4, 20, 0.90504154945144333, 5e-8},
        {5, 5, 3, 0.86056593591939545, 5e-8},      {1, 3, 10, 0.23510918942120235, 5e-8},
        {4.5, 10, 30, 0.91653775758217371, 5e-8},  {3, 3, 200, 0.91190167797571264, 5e-8},
        {2, 2, 5, 0.78356277073031433, 5e-8},      {0.5, 2, 2, 0.24253562503633308, 5e-8},
        {6.0796374186957944, 2, 2, 0.94992025824467197, 5e-8},
        {5, 2, 1, 0.8245203439081783, 3e-7},       {8.929, 2, 1, 0.90000007687609518, 3e-7},
        {20, 10, 1, 0.87780753046163529, 3e-7},    {3, 5, 1, 0.4566607583602566, 3e-7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "q=" << c.q << " k=" << c.k << " nu=" << c.nu);
        EXPECT_TRUE(within(RangeStudentDistribution(c.q, c.k, c.nu), c.p, abs_tol(c.tol)));
    }
    // R: q = qtukey(0.95, k, nu); the distribution returns 0.95 there.
    const StudentRangeCase quantiles[] = {
        {3.8767767491915595, 3, 10, 0.95, 5e-8},
        {4.2318566829303634, 5, 20, 0.95, 5e-8},
        {4.6463239676794288, 10, 60, 0.95, 5e-8},
        {5.2183248745976218, 4, 5, 0.95, 5e-8},
    };
    for (const auto& c : quantiles) {
        SCOPED_TRACE(testing::Message() << "qtukey(0.95, " << c.k << ", " << c.nu << ")");
        EXPECT_TRUE(within(RangeStudentDistribution(c.q, c.k, c.nu), c.p, abs_tol(c.tol)));
    }
}

TEST(IntegratedDistributions, StudentizedRangeAboveOneIsCapped) {
    // Far in the upper tail the integral exceeds 1 by the error of the
    // constant 2.5066282; such results are replaced by 0.99999.
    EXPECT_BITS(RangeStudentDistribution(100, 3, 10), 0.99999);
    EXPECT_BITS(RangeStudentDistribution(kInf, 3, 10), 0.99999);
    // Below the cap: R ptukey(20, 3, 10).
    EXPECT_TRUE(within(RangeStudentDistribution(20, 3, 10), 0.99999983059955966, abs_tol(5e-8)));
}

TEST(IntegratedDistributions, StudentizedRangeWithOneDegreeUsesTheTailBeyondTheTable) {
    EXPECT_BITS(RangeStudentDistribution(10, 2, 1), 1.0 - 0.89326883 / 10.0);
    EXPECT_BITS(RangeStudentDistribution(30, 19, 1), 1.0 - 2.92956265 / 30.0);
    // At the tabulated point itself (not above it) the integral is used; it is
    // the 10% point, so the integral gives 0.9.
    const double at_point = RangeStudentDistribution(8.929, 2, 1);
    EXPECT_NE(tvtest::bits(at_point), tvtest::bits(1.0 - 0.89326883 / 8.929));
    EXPECT_TRUE(within(at_point, 0.9, abs_tol(1e-3)));
    // k > 19: the logarithmic tail above 39.91, the integral at 39.91 itself.
    EXPECT_BITS(RangeStudentDistribution(50, 25, 1),
                1.0 - (2.3285514134 + 2.3673883676 * tv::internal::log(tv::internal::log10(25.0))) / 50.0);
    EXPECT_LT(RangeStudentDistribution(39.91, 25, 1), 1.0);
    // k < 2 has no table entry: the integral is used, as for every other nu.
    for (tv_long k : {1, 0, -3}) {
        SCOPED_TRACE(k);
        const double expected = studentized_range_by_rule(50, k, 1);
        EXPECT_BITS(RangeStudentDistribution(50, k, 1), expected > 1.0 ? 0.99999 : expected);
    }
}

TEST(IntegratedDistributions, ReturnForNonFiniteArgumentsAndBadCounts) {
    // Every call returns (the loops are fixed by the rule, not by the data).
    // NaN in gives NaN out; infinite statistics give the limits.
    EXPECT_TRUE(std::isnan(SMMDistribution(2, 10, kNaN)));
    EXPECT_TRUE(std::isnan(SMMDistribution(kNaN, 10, 2)));
    EXPECT_TRUE(std::isnan(SMMDistribution(2, kNaN, 2)));
    EXPECT_TRUE(within(SMMDistribution(2, 10, kInf), 1.0, abs_tol(1e-6)));
    EXPECT_TRUE(within(SMMDistribution(2, 10, -kInf), 0.0, abs_tol(1e-6)));
    EXPECT_TRUE(std::isnan(SMMDistribution(2, 0, 2)));
    EXPECT_TRUE(std::isnan(SMMDistribution(2, -3, 2)));
    EXPECT_TRUE(std::isnan(RangeDistribution(kNaN, 3)));
    EXPECT_TRUE(within(RangeDistribution(kInf, 3), 1.0, abs_tol(1e-6)));
    EXPECT_TRUE(std::isnan(RangeStudentDistribution(kNaN, 3, 10)));
    EXPECT_TRUE(std::isnan(RangeStudentDistribution(kNaN, 3, 1)));
    EXPECT_TRUE(within(RangeStudentDistribution(kInf, 3, 1), 1.0, abs_tol(1e-15)));
    EXPECT_TRUE(std::isnan(RangeStudentDistribution(3, 3, 0)));
    EXPECT_TRUE(std::isnan(RangeStudentDistribution(3, 3, -2)));
    // One mean has range 0: the integral of the chi density alone, which the
    // constant 2.5066282 puts just above 1, so the cap 0.99999 applies.
    EXPECT_BITS(RangeStudentDistribution(3, 1, 10), 0.99999);
    // No mean at all: 0 times an infinite integral (the power -1 of a zero
    // difference of Phi), NaN.
    EXPECT_TRUE(std::isnan(RangeStudentDistribution(3, 0, 10)));
    // The inverse stays in its bracket for a NaN target.
    const double at_nan = InverseSMMDistribution(2, 10, kNaN);
    EXPECT_TRUE(at_nan >= 1.0 && at_nan <= 50.0);
}

// NaN in a parameter that is not a search's target gives NaN, not an end of
// the bracket; so does a NaN level of a critical value.
TEST(IntegratedDistributions, NaNParametersOfTheSearchesGiveNaN) {
    const struct {
        const char* what;
        double value;
    } cases[] = {
        {"InverseSMMDistribution k", InverseSMMDistribution(kNaN, 10, 0.95)},
        {"InverseSMMDistribution nu", InverseSMMDistribution(2, kNaN, 0.95)},
        {"CochranGDistribution df1", CochranGDistribution(kNaN, 10, 0.5, 3)},
        {"CochranGDistribution df2", CochranGDistribution(2, kNaN, 0.5, 3)},
        {"ThompsonDistribution", ThompsonDistribution(10, kNaN)},
        {"SmirnovGrubbsDistribution", SmirnovGrubbsDistribution(10, kNaN)},
    };
    for (const auto& c : cases) EXPECT_TRUE(std::isnan(c.value)) << c.what << " gave " << c.value;
}

// ---- Bonferroni-type probabilities ----

TEST(BonferroniProbabilities, DunnIsTheBonferroniNormalTail) {
    // R: k*(k-1)*pnorm(-q)
    const struct {
        double q;
        tv_long k;
        double p;
    } cases[] = {
        {2.5, 3, 0.037257991954656809},
        {3, 5, 0.026997960632601892},
        {2, 2, 0.045500263896358424},
        {3.5, 10, 0.020936617113197244},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "q=" << c.q << " k=" << c.k);
        EXPECT_TRUE(within(DunnDistribution(c.q, c.k), c.p, abs_tol(1e-6)));
    }
    // Above the bracket (6 Phi(-0.5) > 1) and below it (6 Phi(-10) < 1e-6):
    // no sign change, the search runs to the upper end either way.
    EXPECT_TRUE(within(DunnDistribution(0.5, 3), 0.999999, abs_tol(1e-6)));
    EXPECT_TRUE(within(DunnDistribution(10, 3), 0.999999, abs_tol(1e-6)));
    // Bad arguments still end inside the bracket.
    for (double q : {kNaN, kInf, -kInf}) {
        const double p = DunnDistribution(q, 3);
        EXPECT_TRUE(p >= 1e-6 && p <= 0.999999) << q;
    }
    for (tv_long k : {1, 0, -2}) {
        const double p = DunnDistribution(2.5, k);
        EXPECT_TRUE(p >= 1e-6 && p <= 0.999999) << k;
    }
}

TEST(BonferroniProbabilities, CochranIsKTimesTheUpperFTail) {
    // R: k*pf(c, df1, df2, lower.tail=FALSE)
    const struct {
        double df1, df2, c;
        tv_long k;
        double p;
    } cases[] = {
        {2, 10, 4, 3, 0.15876644820403396},
        {3, 20, 5, 4, 0.038041349908935193},
        {1, 30, 6, 2, 0.040722780744412414},
        {4, 12, 3, 5, 0.31250000000000006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "df=" << c.df1 << "," << c.df2 << " c=" << c.c << " k=" << c.k);
        EXPECT_TRUE(within(CochranGDistribution(c.df1, c.df2, c.c, c.k), c.p, abs_tol(1e-6)));
    }
    // 3 * P(F(2, 10) > 0.5) > 1: runs to the upper end.
    EXPECT_TRUE(within(CochranGDistribution(2, 10, 0.5, 3), 0.999999, abs_tol(1e-6)));
    const double at_nan = CochranGDistribution(2, 10, kNaN, 3);
    EXPECT_TRUE(at_nan >= 1e-6 && at_nan <= 0.999999);
}

// ---- binomial and McNemar ----

struct BinomialCase {
    tv_long k, n;
    double p, expected;
};

TEST(Binomial, DensityAgreesWithR) {
    // R: dbinom(k, n, p)
    const BinomialCase cases[] = {
        {3, 10, 0.3, 0.26682793199999993},   {0, 10, 0.3, 0.02824752489999998},
        {10, 10, 0.3, 5.9048999999999949e-06}, {5, 20, 0.5, 0.014785766601562495},
        {50, 100, 0.5, 0.079589237387178768},  {1, 1000, 0.001, 0.36806348825922325},
        {7, 12, 0.9, 0.0037881114479999902},   {2, 5, 0.01, 0.00097029900000000118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "k=" << c.k << " n=" << c.n << " p=" << c.p);
        EXPECT_TRUE(within(BinomialDensity(c.k, c.n, c.p), c.expected, rel(kBinomialDensityRel)));
    }
}

TEST(Binomial, DensityGuards) {
    const BinomialCase cases[] = {
        {0, 0, 0.5, 0.0},     // n <= 0
        {0, -3, 0.5, 0.0},    //
        {-1, 5, 0.5, 0.0},    // k < 0
        {6, 5, 0.5, 0.0},     // k > n
        {0, 5, 0.0, 1.0},     // p <= 0
        {2, 5, -0.1, 0.0},    //
        {5, 5, 1.0, 1.0},     // p >= 1
        {4, 5, 1.5, 0.0},     //
        {0, 1, 1e-5, 1.0},    // |L| < 1e-4 rounds to certainty
        {0, 5, -kInf, 1.0},   //
        {5, 5, kInf, 1.0},    //
        {2, 5, kNaN, kNaN},   // NaN passes through
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "k=" << c.k << " n=" << c.n << " p=" << c.p);
        EXPECT_BITS(BinomialDensity(c.k, c.n, c.p), c.expected);
    }
    // |L| > 100: the point probability is 0 (R: dbinom(0, 1000, 0.3) = 1.1e-155).
    EXPECT_BITS(BinomialDensity(0, 1000, 0.3), 0.0);
}

TEST(Binomial, UpperTailAgreesWithR) {
    // R: pbinom(k - 1, n, p, lower.tail = FALSE), that is P(X >= k)
    const BinomialCase cases[] = {
        {3, 10, 0.3, 0.61721721360000026},  {1, 10, 0.3, 0.97175247509999996},
        {10, 10, 0.3, 5.9048999999999915e-06}, {5, 20, 0.5, 0.99409103393554688},
        {50, 100, 0.5, 0.53979461869358913},  {8, 12, 0.9, 0.99567065672999999},
        {2, 5, 0.01, 0.00098014960000000024}, {30, 40, 0.6, 0.035222480114168765},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "k=" << c.k << " n=" << c.n << " p=" << c.p);
        // 1 - S loses the relative precision of small tails: absolute tolerance.
        EXPECT_TRUE(within(BinomialDistribution(c.k, c.n, c.p), c.expected, abs_tol(kBinomialTailTol)));
    }
}

TEST(Binomial, UpperTailCountsAndTheirSum) {
    for (tv_long k : {0, -1, -2147483647 - 1}) EXPECT_BITS(BinomialDistribution(k, 10, 0.3), 1.0);
    // Literal sum of the densities from 0 to k - 1 in order.
    auto literal = [](tv_long k, tv_long n, double p) {
        double s = 0.0;
        for (tv_long i = 0; i <= k - 1; ++i) s = s + BinomialDensity(i, n, p);
        return 1.0 - s;
    };
    EXPECT_BITS(BinomialDistribution(4, 10, 0.3), literal(4, 10, 0.3));
    EXPECT_BITS(BinomialDistribution(11, 10, 0.3), literal(11, 10, 0.3));
    EXPECT_TRUE(within(BinomialDistribution(11, 10, 0.3), 0.0, abs_tol(kBinomialTailTol)));
    // Counts far beyond n add only zero terms: the same bits as k = n + 1,
    // returned at once.
    EXPECT_BITS(BinomialDistribution(2147483647, 10, 0.3), literal(11, 10, 0.3));
    EXPECT_BITS(BinomialDistribution(2147483647, 0, 0.3), 1.0);
    EXPECT_BITS(BinomialDistribution(5, -4, 0.3), 1.0);
    EXPECT_TRUE(std::isnan(BinomialDistribution(3, 10, kNaN)));
}

// The sum skips the terms that are exactly 0 without evaluating them; the
// result is the literal sum's, bit for bit, except that a sum rounded above 1
// gives 0 instead of a negative tail.
TEST(Binomial, SkippingZeroTermsKeepsTheBitsOfTheFullSum) {
    auto literal = [](tv_long k, tv_long n, double p) {
        double s = 0.0;
        for (tv_long i = 0; i <= k - 1 && i <= n; ++i) s = s + BinomialDensity(i, n, p);
        const double tail = 1.0 - s;
        return tail < 0.0 ? 0.0 : tail;
    };
    const double ps[] = {4.9406564584124654e-324, 1e-300, 1e-12, 1e-4, 0.01, 0.1, 0.3, 0.5,
                         0.7, 0.9, 0.999, 1 - 1e-12, 0.0, -0.0, 1.0, -1.0, 2.0, kInf, -kInf};
    for (double p : ps) {
        for (tv_long n = 1; n <= 70; ++n)
            for (tv_long k = 0; k <= n + 2; ++k)
                ASSERT_TRUE(within(BinomialDistribution(k, n, p), literal(k, n, p), exact())) << "k=" << k << " n=" << n << " p=" << p;
        for (tv_long n : {100, 1000, 12345, 100000}) {
            // Every k across the window's edges, and counts beyond n.
            const double centre = n * p;
            const double spread = 40.0 * std::sqrt(n * 0.25) + 400.0;
            for (int step = 0; step <= 32; ++step) {
                const double at = centre - spread + step * (2.0 * spread / 32.0);
                if (!(at > 0.0 && at < n + 2.0)) continue;
                const auto k = static_cast<tv_long>(at);
                ASSERT_TRUE(within(BinomialDistribution(k, n, p), literal(k, n, p), exact())) << "k=" << k << " n=" << n << " p=" << p;
            }
            ASSERT_TRUE(within(BinomialDistribution(n + 1, n, p), literal(n + 1, n, p), exact())) << n << " " << p;
        }
    }
}

// Values that the written formulas put outside [0, 1] (found by sweeping grids
// of arguments) are kept in it; values inside keep their bits.
TEST(IntegratedDistributions, ProbabilitiesStayInTheUnitInterval) {
    const struct {
        const char* what;
        double value, expected;
    } cases[] = {
        // The integral as written: 1.0000000001712637.
        {"SMMDistribution(1, 30, 10)", SMMDistribution(1, 30, 10), 1.0},
        // k = 1 integrates the normal density with 2.5066282 for sqrt(2 pi): 1.0000000297.
        {"RangeDistribution(2, 1)", RangeDistribution(2, 1), 1.0},
        // A negative range: the formula gives -1.00000003 for k = 2 and +1.00000003 for k = 3.
        {"RangeDistribution(-1e300, 2)", RangeDistribution(-1e300, 2), 0.0},
        {"RangeDistribution(-0.5, 3)", RangeDistribution(-0.5, 3), 0.0},
        // n1 = 1: the ratio of rounded weights is 1.0000000000000002.
        {"InverseSerialDistribution(1, 2, 3)", InverseSerialDistribution(1, 2, 3), 1.0},
        {"InverseSerialDistribution(1, 10, 5)", InverseSerialDistribution(1, 10, 5), 1.0},
    };
    for (const auto& c : cases) EXPECT_TRUE(within(c.value, c.expected, exact())) << c.what << " gave " << c.value;
}

// Rounding of the sum above 1 would give a negative upper tail; it is 0.  A
// count and n near 2^31 return at once (the terms away from np are skipped).
TEST(Binomial, UpperTailStaysInTheUnitInterval) {
    // R: pbinom(99, 100, 0.5, lower.tail = FALSE) = 7.8886090522101181e-31
    EXPECT_BITS(BinomialDistribution(100, 100, 0.5), 0.0);
    const tv_long big = 2147483647;
    const struct {
        tv_long k, n;
        double p;
    } cases[] = {{big, big, 0.5}, {big, big, 1e-9}, {big, big, 0.999}, {10000000, 10000000, 0.5},
                 {1073741823, big, 0.5}, {big / 2 + 40000, big, 0.5}, {3, big, 1e-9}};
    for (const auto& c : cases) {
        const double v = BinomialDistribution(c.k, c.n, c.p);
        EXPECT_TRUE(v >= 0.0 && v <= 1.0) << c.k << " " << c.n << " " << c.p << " gave " << v;
    }
}

TEST(Binomial, McNemarIsTheHalfBinomialPoint) {
    // R: dbinom(b, b + c, 0.5)
    const struct {
        double b, c, p;
    } cases[] = {
        {2, 3, 0.31249999999999994}, {0, 0, 1}, {5, 5, 0.24609375000000003},
        {10, 1, 0.00537109375},      {20, 30, 0.041859149252552144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "b=" << c.b << " c=" << c.c);
        EXPECT_TRUE(within(McNemarDistribution(c.b, c.c), c.p, rel(1e-13)));
    }
    EXPECT_TRUE(std::isnan(McNemarDistribution(kNaN, 3)));
    EXPECT_TRUE(std::isnan(McNemarDistribution(kInf, 3)));  // ln(inf!) - ln(inf!) is NaN
}

// ---- number of runs ----

TEST(Runs, DistributionOfTheNumberOfRuns) {
    // R: runs <- function(n1,n2,r){ s<-0; for(i in 2:r){ if(i%%2==0){h<-i/2;
    //      t<-2*choose(n1-1,h-1)*choose(n2-1,h-1)} else {h<-(i-1)/2; t<-choose(n1-1,h-1)*choose(n2-1,h)
    //      + choose(n1-1,h)*choose(n2-1,h-1)}; s<-s+t}; s/choose(n1+n2,n1)}
    const struct {
        tv_long n1, n2, r;
        double p;
    } cases[] = {
        {3, 3, 2, 0.1},  {3, 3, 3, 0.3},  {3, 3, 4, 0.7},  {3, 3, 5, 0.9},  {3, 3, 6, 1.0},
        {2, 3, 5, 1.0},  {1, 3, 3, 1.0},  {5, 7, 4, 0.07575757575757576}, {5, 7, 8, 0.85353535353535348},
        {10, 10, 7, 0.051256792742860852}, {10, 10, 14, 0.94874320725713912},
        {20, 15, 18, 0.54931244055391659}, {4, 9, 9, 1.0}, {4, 9, 5, 0.23636363636363636},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n1=" << c.n1 << " n2=" << c.n2 << " r=" << c.r);
        EXPECT_TRUE(within(InverseSerialDistribution(c.n1, c.n2, c.r), c.p, rel(1e-12)));
    }
    for (tv_long r : {1, 0, -5}) EXPECT_BITS(InverseSerialDistribution(3, 3, r), 0.0);
    EXPECT_BITS(InverseSerialDistribution(0, 3, 4), 0.0);
    EXPECT_BITS(InverseSerialDistribution(-2, 3, 4), 0.0);
}

// The factorial sums are taken from one running sum (McNemar) or a table of
// them (the runs coefficients): the bits of the written calls, each
// LogFactorialD or Combination summed afresh.
TEST(Runs, SharedFactorialSumsKeepTheBitsOfTheWrittenCalls) {
    auto runs_literal = [](tv_long n1, tv_long n2, tv_long r) {
        auto B = [](long long a, long long b) {
            return (b < 0 || b > a) ? 0.0 : Combination(static_cast<tv_long>(a), static_cast<tv_long>(b));
        };
        const long long a1 = n1 - 1LL, a2 = n2 - 1LL, most = 2LL * std::min(n1, n2) + 1;
        double s = 0.0;
        for (long long i = 2; i <= std::min<long long>(r, most); ++i) {
            if (i % 2 == 0) {
                const long long h = i / 2;
                s = s + (2.0 * B(a1, h - 1)) * B(a2, h - 1);
            } else {
                const long long h = (i - 1) / 2;
                s = s + (B(a1, h - 1) * B(a2, h) + B(a1, h) * B(a2, h - 1));
            }
        }
        const double v = s / Combination(n1 + n2, n1);
        return v > 1.0 ? 1.0 : v;
    };
    for (tv_long n1 = 0; n1 <= 40; n1 += 3)
        for (tv_long n2 = 1; n2 <= 60; n2 += 7)
            for (tv_long r = 0; r <= 2 * std::min(n1, n2) + 3; ++r)
                ASSERT_TRUE(within(InverseSerialDistribution(n1, n2, r), runs_literal(n1, n2, r), exact()))
                    << n1 << " " << n2 << " " << r;
    EXPECT_TRUE(within(InverseSerialDistribution(300, 500, 401), runs_literal(300, 500, 401), exact()));
    auto mcnemar_literal = [](double b, double c) {
        const double v = tv::internal::exp((((b + c) * (-0.6931471805599453) - LogFactorialD(b)) + LogFactorialD(b + c)) -
                                           LogFactorialD(c));
        return v > 1.0 ? 1.0 : v;  // negative counts give values above 1, kept at 1
    };
    for (double b : {-2.0, 0.0, 0.5, 1.0, 3.7, 12.0, 250.0, 3000.0, 1e16})
        for (double c : {-0.5, 0.0, 1.0, 2.2, 17.0, 999.0, 2e16})
            EXPECT_TRUE(within(McNemarDistribution(b, c), mcnemar_literal(b, c), exact())) << b << " " << c;
}

TEST(Runs, CountsBeyondTheMostRunsAddNothing) {
    // At most 2 min(n1, n2) + 1 runs: a larger r gives the bits of that r.
    EXPECT_BITS(InverseSerialDistribution(4, 9, 2147483647), InverseSerialDistribution(4, 9, 9));
    EXPECT_BITS(InverseSerialDistribution(5, 5, 1000), InverseSerialDistribution(5, 5, 11));
    // A long second sample: the coefficient C(2999, h) overflows for h near
    // 1000, where C(2, h) is 0; the terms there would be 0 * inf, so they are
    // not formed and the distribution stays 1.
    EXPECT_TRUE(within(InverseSerialDistribution(3, 3000, 5000), 1.0, rel(1e-9)));
}

// ---- critical values ----

TEST(CriticalValues, TietjenMooreTableAndLogarithmicForm) {
    const struct {
        tv_long n, k;
        double v;
    } cases[] = {
        {10, 1, 0.418}, {3, 1, 0.003}, {19, 1, 0.624}, {19, 8, 0.099}, {16, 8, 0.055}, {18, 9, 0.062},
        {19, 0, 0.074}, {19, -4, 0.074}, {6, 3, 0.01}, {19, 5, 0.209},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " k=" << c.k);
        EXPECT_BITS(TietjenMooreDistribution(c.n, c.k), c.v);
    }
    EXPECT_BITS(TietjenMooreDistribution(20, 1), 0.19418112 * tv::internal::log(20.0) - -0.06575383);
    EXPECT_BITS(TietjenMooreDistribution(50, 9), 0.32553272 * tv::internal::log(50.0) - 0.89145385);
    EXPECT_BITS(TietjenMooreDistribution(50, 10), 0.31999176 * tv::internal::log(50.0) - 0.89985535);
    EXPECT_BITS(TietjenMooreDistribution(2147483647, 0), 0.31999176 * tv::internal::log(2147483647.0) - 0.89985535);
    // Below the first tabulated n of the row: no critical value.
    for (auto [n, k] : {std::pair<tv_long, tv_long>{2, 1}, {7, 4}, {17, 9}, {0, 1}, {-5, 2}})
        EXPECT_TRUE(std::isnan(TietjenMooreDistribution(n, k))) << n << "," << k;
}

TEST(CriticalValues, ThompsonTau) {
    // R: t <- qt(1 - a/2, n - 2); sqrt((n - 1)*t^2/(n + t^2 - 2))
    const struct {
        tv_long n;
        double alpha, tau;
    } cases[] = {
        {10, 0.05, 1.8956905941595015},
        {5, 0.01, 1.9174700071741502},
        {30, 0.05, 1.9440816946574593},
        {3, 0.1, 1.3968022466674206},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " alpha=" << c.alpha);
        EXPECT_TRUE(within(ThompsonDistribution(c.n, c.alpha), c.tau, rel(1e-6)));
    }
}

TEST(CriticalValues, SmirnovGrubbsTakesQOverNAsTheLowerTailLevel) {
    // One-sided Grubbs critical value at level a, reached with q = n - a.
    // R: t <- qt(1 - a/n, n - 2); (n - 1)/sqrt(n)*sqrt(t^2/(n - 2 + t^2))
    const struct {
        tv_long n;
        double a, g;
    } cases[] = {
        {10, 0.05, 2.1760683941942212},
        {20, 0.01, 2.8838211363177764},
        {5, 0.05, 1.6713856694849001},
        {50, 0.05, 2.9569748471494868},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " a=" << c.a);
        EXPECT_TRUE(within(SmirnovGrubbsDistribution(c.n, c.n - c.a), c.g, rel(1e-6)));
    }
    // A small q sends the t search to the end of its bracket: the bound
    // (n - 1)/sqrt(n) less a relative (n - 2)/(2e8).
    for (tv_long n : {5, 10, 40}) {
        const double bound = (n - 1) / std::sqrt(static_cast<double>(n));
        EXPECT_TRUE(within(SmirnovGrubbsDistribution(n, 0.05), bound * (1.0 - (n - 2) / 2e8), rel(1e-9))) << n;
    }
}

TEST(CriticalValues, AbbeProbabilityIsNeverNegativeAndNeedsThreeValues) {
    for (tv_long n : {3, 4, 10, 100, 50000}) {
        for (double q = 0.0; q <= 4.0; q += 0.125) {  // q = 0 and 4 give the floor 0
            const double p = AbbeDistribution(q, n);
            EXPECT_TRUE(p >= 0.0 && p <= 1.0) << "q=" << q << " n=" << n << " p=" << p;
        }
    }
    // The ratio enters through |1 - q/2|: q and 4 - q give the same value.
    EXPECT_BITS(AbbeDistribution(1.0, 12), AbbeDistribution(3.0, 12));
    // At q = 2 (u = 0, z = 0) only the terms in 1/d remain, d = n + 1.
    const double d = 11.0;
    const double v0 = (((((0.447428865 + 0.043600206 / d) - 0.0) + (0.318439107 / d) / d) - 0.0) + 0.0) -
                      ((0.15260372 / d) / d) / d;
    EXPECT_TRUE(within(AbbeDistribution(2.0, 10), 1.0 - v0, ulps(2)));
    // Far from independence the approximation falls below 0 and is held at 0.
    EXPECT_BITS(AbbeDistribution(0.01, 30), 0.0);
    for (tv_long n : {2, 1, 0, -7}) EXPECT_TRUE(std::isnan(AbbeDistribution(1.0, n))) << n;
    EXPECT_TRUE(std::isnan(AbbeDistribution(kNaN, 10)));
    EXPECT_BITS(AbbeDistribution(0.0, 10), 0.0);
    EXPECT_BITS(AbbeDistribution(4.0, 10), 0.0);
    for (double q : {-1.0, 5.0, kInf, -kInf}) EXPECT_TRUE(std::isnan(AbbeDistribution(q, 10))) << q;
}

}  // namespace
