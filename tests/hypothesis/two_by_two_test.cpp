// Tests and estimates on 2x2 tables: chi-square, McNemar, z tests, Wald,
// differences of proportions, odds ratio and relative risk.
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"

#include <cmath>

namespace {

namespace el = tv::internal;
using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// ChiSquareDistribution agrees with R's pchisq to about 1e-10 here; the
// interval z comes from a bisection whose result is within 2e-7 of qnorm.
constexpr double kChiSquareTailRel = 1e-9;
constexpr double kIntervalRel = 1e-6;

double z95() { return InverseNormalDistribution((1.0 + 0.95) / 2.0); }

// ---- McNemarTest, ZTestPair ----

TEST(McNemarTest, MatchesRAndHalvesTheTail) {
    // R: m <- matrix(c(5, c, b, 7), 2); mcnemar.test(m, correct = FALSE / TRUE)
    // McNemarTest writes half of R's p-value; ZTestPair without correction is
    // R's uncorrected test with the full p-value.
    struct Row {
        double b, c, chi2, p, chi2_corrected, p_corrected;
    };
    const Row rows[] = {
        {10, 4, 2.5714285714285716, 0.10880943004054616, 1.7857142857142858, 0.18144920772142031},
        {3, 12, 5.4000000000000004, 0.020136751550346353, 4.2666666666666666, 0.038867103812417238},
        {25, 14, 3.1025641025641026, 0.078169085824283516, 2.5641025641025643, 0.10931457620866657},
    };
    for (const Row& r : rows) {
        double p = -1.0;
        EXPECT_TRUE(within(McNemarTest(r.b, r.c, 0, &p), r.chi2, ulps(1))) << r.b;
        EXPECT_TRUE(within(p, r.p / 2.0, rel(kChiSquareTailRel))) << r.b;
        EXPECT_TRUE(within(McNemarTest(r.b, r.c, 1, &p), r.chi2_corrected, ulps(1))) << r.b;
        EXPECT_TRUE(within(p, r.p_corrected / 2.0, rel(kChiSquareTailRel))) << r.b;
        EXPECT_TRUE(within(ZTestPair(5, r.b, r.c, 7, &p, 0), r.chi2, ulps(1))) << r.b;
        EXPECT_TRUE(within(p, r.p, rel(kChiSquareTailRel))) << r.b;
    }
}

TEST(McNemarTest, CorrectionIsNotFlooredAndNoDiscordantPairsIsDegenerate) {
    double p = -1.0;
    // b = c = 3, cc = 1: (0 - 1)^2 / 6.
    EXPECT_BITS(McNemarTest(3, 3, 1, &p), 1.0 / 6.0);
    EXPECT_BITS(p, ChiSquareDistribution(1.0, 1.0 / 6.0) / 2.0);
    // The integer itself is subtracted: cc = 2 on b = 10, c = 4 gives 16/14.
    EXPECT_BITS(McNemarTest(10, 4, 2, &p), 16.0 / 14.0);
    p = -1.0;
    EXPECT_BITS(McNemarTest(0, 0, 1, &p), 0.0);
    EXPECT_BITS(p, 0.5);
}

TEST(ZTestPair, CorrectionIsOneOverNAndNoDiscordantPairsIsOurGuard) {
    double p = -1.0;
    // k = 1/N = 1/40: (|10 - 4| - 1/40)^2 / 14, full upper tail.
    const double t = 6.0 - 1.0 / 40.0;
    EXPECT_BITS(ZTestPair(20, 10, 4, 6, &p, 1), t * t / 14.0);
    EXPECT_BITS(p, ChiSquareDistribution(1.0, t * t / 14.0));
    p = -1.0;
    EXPECT_BITS(ZTestPair(5, 0, 0, 7, &p, 0), 0.0);
    EXPECT_BITS(p, 0.5);
}

// ---- ChiSquareTest ----

TEST(ChiSquareTest, MatchesRWithAndWithoutYates) {
    // R: m <- matrix(c(a, c, b, d), 2); chisq.test(m, correct = FALSE / TRUE).
    // R caps the Yates term at |O - E|; every |O - E| here is above 0.5.
    struct Row {
        double a, b, c, d, chi2, p, chi2_yates, p_yates;
    };
    const Row rows[] = {
        {12, 5, 7, 9, 2.4305755196815575, 0.1189892055321448, 1.4559963788146839, 0.22756821457580992},
        {20, 30, 25, 10, 8.1626984126984077, 0.0042760703036015882, 6.9499305555555511, 0.0083822486972517391},
        {3, 8, 9, 2, 6.5999999999999996, 0.010197876776240266, 4.5833333333333339, 0.032284353910766873},
    };
    for (const Row& r : rows) {
        double p = -1.0;
        EXPECT_TRUE(within(ChiSquareTest(r.a, r.b, r.c, r.d, &p, 0), r.chi2, rel(1e-14))) << r.a;
        EXPECT_TRUE(within(p, r.p, rel(kChiSquareTailRel))) << r.a;
        EXPECT_TRUE(within(ChiSquareTest(r.a, r.b, r.c, r.d, &p, 1), r.chi2_yates, rel(1e-14))) << r.a;
        EXPECT_TRUE(within(p, r.p_yates, rel(kChiSquareTailRel))) << r.a;
    }
}

TEST(ChiSquareTest, YatesTermBelowHalfStillCounts) {
    // (2, 2, 2, 3): every |E - O| = |ad - bc| / N = 2/9 < 0.5, and each cell
    // adds (0.5 - 2/9)^2 / E in the order a, b, c, d.
    const double a = 2, b = 2, c = 2, d = 3, n = 9;
    const double e[] = {(a + c) * (a + b) / n, (a + b) * (b + d) / n, (a + c) * (c + d) / n, (b + d) * (c + d) / n};
    const double o[] = {a, b, c, d};
    double want = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double t = std::fabs(e[i] - o[i]) - 0.5;
        want += t * t / e[i];
    }
    double p = -1.0;
    EXPECT_BITS(ChiSquareTest(a, b, c, d, &p, 7), want);
    EXPECT_GT(want, 0.0);
    EXPECT_BITS(p, ChiSquareDistribution(1.0, want));
}

// ---- degenerate tables of the 2x2 tests ----

TEST(TwoByTwoTests, DegenerateTablesReturnZeroAndWriteOneHalf) {
    // A zero row or column gives an expected count of 0 (ChiSquareTest) or an
    // empty sample or no successes or failures (ZTest); the empty table is
    // degenerate for both.
    const double tables[][4] = {{0, 0, 0, 0}, {0, 0, 3, 4}, {3, 4, 0, 0}, {0, 3, 0, 4}, {3, 0, 4, 0}};
    for (const auto& t : tables) {
        for (tv_long flag : {0, 1}) {
            double p = -1.0;
            EXPECT_BITS(ChiSquareTest(t[0], t[1], t[2], t[3], &p, flag), 0.0) << t[0] << t[1] << t[2] << t[3];
            EXPECT_BITS(p, 0.5);
            p = -1.0;
            EXPECT_BITS(ZTest(t[0], t[1], t[2], t[3], &p, flag), 0.0) << t[0] << t[1] << t[2] << t[3];
            EXPECT_BITS(p, 0.5);
        }
    }
}

// ---- ZTest ----

TEST(ZTest, IsTheTwoSidedPooledZOfRsPropTest) {
    // R: prop.test(c(a, b), c(a + c, b + d), correct = FALSE / TRUE): sqrt of
    // the statistic and the two-sided p-value.
    struct Row {
        double a, b, c, d, z, p, z_corrected, p_corrected;
    };
    const Row rows[] = {
        {12, 5, 7, 9, 1.5590303139071919, 0.1189892055321448, 1.2066467498048814, 0.22756821457580992},
        {20, 30, 25, 10, 2.8570436490712585, 0.0042760703036015674, 2.6362720943702977, 0.0083822486972517096},
        {3, 8, 9, 2, 2.5690465157330258, 0.010197876776240266, 2.1408720964441885, 0.032284353910766873},
    };
    for (const Row& r : rows) {
        double p = -1.0;
        EXPECT_TRUE(within(ZTest(r.a, r.b, r.c, r.d, &p, 0), r.z, rel(1e-14))) << r.a;
        EXPECT_TRUE(within(p, r.p, rel(kChiSquareTailRel))) << r.a;
        EXPECT_TRUE(within(ZTest(r.a, r.b, r.c, r.d, &p, 1), r.z_corrected, rel(1e-14))) << r.a;
        EXPECT_TRUE(within(p, r.p_corrected, rel(kChiSquareTailRel))) << r.a;
        // Without correction it is Wald, signed the same way here.
        EXPECT_TRUE(within(ZTest(r.a, r.b, r.c, r.d, &p, 0), Wald(r.a, r.b, r.c, r.d), rel(1e-14))) << r.a;
    }
    // A correction larger than the difference makes z negative.
    double p = -1.0;
    EXPECT_LT(ZTest(5, 5, 5, 6, &p, 1), 0.0);
}

// ---- differences of proportions ----

TEST(ProportionDifference, IntervalMatchesRsPropTest) {
    // R: prop.test(c(a, c), c(a + b, c + d), correct = FALSE, conf.level = 0.95)$conf.int
    //    and correct = TRUE, conf.level = 0.9 (R's correction is uncapped here).
    struct Row {
        double a, b, c, d, diff, lo, hi, lo_corrected, hi_corrected;
    };
    const Row rows[] = {
        {30, 10, 15, 25, 0.375, 0.17371565883181986, 0.57628434116818017, 0.18107685588584216, 0.56892314411415779},
        {45, 15, 30, 30, 0.25, 0.082636212894700606, 0.41736378710529942, 0.092877215561818299, 0.40712278443818173},
    };
    for (const Row& r : rows) {
        double se = -1, lo = -1, hi = -1;
        EXPECT_TRUE(within(ProportionDifference(r.a, r.b, r.c, r.d, &se, &lo, &hi, 0.95, 0), r.diff, ulps(1)));
        EXPECT_TRUE(within(lo, r.lo, rel(kIntervalRel))) << r.a;
        EXPECT_TRUE(within(hi, r.hi, rel(kIntervalRel))) << r.a;
        EXPECT_TRUE(within((hi - lo) / 2.0, z95() * se, rel(1e-14))) << r.a;
        EXPECT_TRUE(within(ProportionDifference(r.a, r.b, r.c, r.d, &se, &lo, &hi, 0.9, 1), r.diff, ulps(1)));
        EXPECT_TRUE(within(lo, r.lo_corrected, rel(kIntervalRel))) << r.a;
        EXPECT_TRUE(within(hi, r.hi_corrected, rel(kIntervalRel))) << r.a;
    }
}

TEST(ProportionDifference, LimitsAreClampedToTheUnitInterval) {
    double se = -1, lo = -1, hi = -1;
    // a = 9, b = 1, c = 0, d = 10: D = 0.9, D + z se > 1.
    EXPECT_TRUE(within(ProportionDifference(9, 1, 0, 10, &se, &lo, &hi, 0.95, 0), 0.9, ulps(1)));
    EXPECT_BITS(hi, 1.0);
    EXPECT_BITS(lo, 0.9 - z95() * std::sqrt(0.9 * (1.0 - 0.9) / 10.0));
    // Equal shares: D = 0 and the lower limit is clamped to 0.
    EXPECT_BITS(ProportionDifference(5, 5, 5, 5, &se, &lo, &hi, 0.95, 1), 0.0);
    EXPECT_BITS(lo, 0.0);
    EXPECT_GT(hi, 0.0);
}

TEST(ProportionDifferencePair, WaldIntervalOfPairedShares) {
    // (40, 30, 10, 20), N = 100: p1 = 70/100, p2 = 50/100, D = 0.2,
    // se = sqrt(40 - 400/100) / 100 = 0.06; the correction 1/N widens both sides.
    const double se_want = std::sqrt(30.0 + 10.0 - 400.0 / 100.0) / 100.0;
    for (tv_long cc : {0, 1}) {
        double se = -1, lo = -1, hi = -1;
        const double d = ProportionDifferencePair(40, 30, 10, 20, &se, &lo, &hi, 0.95, cc);
        EXPECT_BITS(d, std::fabs(50.0 / 100.0 - 70.0 / 100.0));
        EXPECT_BITS(se, se_want);
        EXPECT_TRUE(within(se, 0.06, ulps(1)));
        const double k = cc != 0 ? 1.0 / 100.0 : 0.0;
        EXPECT_BITS(hi, d + z95() * se_want + k);
        EXPECT_BITS(lo, d - z95() * se_want - k);
    }
}

TEST(ProportionDifferencePairA, ReturnsTheUnadjustedDifferenceBesideTheAdjustedInterval) {
    // (40, 30, 10, 20): returns |c - b| / N = 20/100, interval centred on
    // |b - c| / (N + 2) = 20/102 with se = sqrt(b + c + 1 - 400/102) / 102.
    double se = -1, lo = -1, hi = -1;
    const double d = ProportionDifferencePairA(40, 30, 10, 20, &se, &lo, &hi, 0.95, 0);
    EXPECT_TRUE(within(d, 0.2, ulps(2)));
    EXPECT_BITS(se, std::sqrt(30.0 + 10.0 + 1.0 - 400.0 / 102.0) / 102.0);
    EXPECT_BITS(hi, 20.0 / 102.0 + z95() * se);
    EXPECT_BITS(lo, 20.0 / 102.0 - z95() * se);
    // The correction stays 1/N.
    double lo1 = -1, hi1 = -1;
    ProportionDifferencePairA(40, 30, 10, 20, &se, &lo1, &hi1, 0.95, 1);
    EXPECT_BITS(hi1, 20.0 / 102.0 + z95() * se + 1.0 / 100.0);
    EXPECT_BITS(lo1, 20.0 / 102.0 - z95() * se - 1.0 / 100.0);
}

// ---- odds ratio and relative risk ----

TEST(OddsRatioAndRelativeRisk, LogScaleIntervalsAndTheZeroCellRule) {
    // Woolf: OR = ad/b/c, s = sqrt(1/a + 1/b + 1/c + 1/d); RR = (a/(a+b)) /
    // (c/(c+d)), s = sqrt(b/(a(a+b)) + d/(c(c+d))).  A zero cell adds 0.5 to
    // all four, and the corrected ratio is returned.
    struct Row {
        double a, b, c, d;  // as given
        double ca, cb, cc, cd;  // as used
    };
    const Row rows[] = {
        {10, 20, 5, 30, 10, 20, 5, 30},
        {0, 5, 3, 7, 0.5, 5.5, 3.5, 7.5},
        {4, 6, 9, 0, 4.5, 6.5, 9.5, 0.5},
    };
    const double z = z95();
    for (const Row& r : rows) {
        double lo = -1, hi = -1;
        const double odds = r.ca * r.cd / r.cb / r.cc;
        const double so = std::sqrt(1.0 / r.ca + 1.0 / r.cb + 1.0 / r.cc + 1.0 / r.cd);
        EXPECT_BITS(OddsRatio(r.a, r.b, r.c, r.d, &lo, &hi, 0.95), odds);
        EXPECT_BITS(lo, el::exp(el::log(odds) - z * so));
        EXPECT_BITS(hi, el::exp(el::log(odds) + z * so));
        const double risk = (r.ca / (r.ca + r.cb)) / (r.cc / (r.cc + r.cd));
        const double sr = std::sqrt(r.cb / (r.ca * (r.ca + r.cb)) + r.cd / (r.cc * (r.cc + r.cd)));
        EXPECT_BITS(RelativeRisk(r.a, r.b, r.c, r.d, &lo, &hi, 0.95), risk);
        EXPECT_BITS(lo, el::exp(el::log(risk) - z * sr));
        EXPECT_BITS(hi, el::exp(el::log(risk) + z * sr));
    }
    // Values: OR of (10, 20, 5, 30) is 3, RR is (1/3)/(1/7) = 7/3.
    double lo = -1, hi = -1;
    EXPECT_TRUE(within(OddsRatio(10, 20, 5, 30, &lo, &hi, 0.95), 3.0, ulps(2)));
    EXPECT_TRUE(within(RelativeRisk(10, 20, 5, 30, &lo, &hi, 0.95), 7.0 / 3.0, ulps(2)));
}

// ---- Wald ----

TEST(Wald, IsTheAbsolutePooledZOfRsPropTest) {
    // R: sqrt(prop.test(x = c(a, b), n = c(a + c, b + d), correct = FALSE)$statistic)
    struct Row {
        double a, b, c, d, z;
    };
    const Row rows[] = {
        {10, 2, 3, 15, 3.6099410255771209},   {7, 12, 3, 5, 0.032324783694046025},
        {45, 55, 60, 40, 2.1239769762143661}, {1, 4, 9, 6, 1.5491933384829668},
        {150, 350, 260, 240, 7.0725292292236164},
    };
    // The difference of the two shares cancels in the second row.
    for (const Row& r : rows) {
        EXPECT_TRUE(within(Wald(r.a, r.b, r.c, r.d), r.z, rel(1e-13))) << r.a << " " << r.b;
        // Swapping the rows (successes and failures) leaves it unchanged.
        EXPECT_TRUE(within(Wald(r.c, r.d, r.a, r.b), r.z, rel(1e-13))) << r.a << " " << r.b;
    }
    // The written order of the arithmetic, to the bit.
    const double a = 10, b = 2, c = 3, d = 15;
    EXPECT_BITS(Wald(a, b, c, d), (a + b + c + d) * std::fabs(a / (a + c) - b / (b + d)) /
                                      std::sqrt((1.0 / (a + c) + 1.0 / (b + d)) * (a + b) * (c + d)));
}

TEST(Wald, ZeroMarginGivesZero) {
    const double tables[][4] = {{0, 0, 0, 0}, {0, 3, 0, 4}, {3, 0, 4, 0}, {0, 0, 3, 4}, {3, 4, 0, 0}};
    for (const auto& t : tables) EXPECT_BITS(Wald(t[0], t[1], t[2], t[3]), 0.0) << t[0] << t[1] << t[2] << t[3];
    // No margin is zero here, so NaN passes through.
    EXPECT_TRUE(std::isnan(Wald(kNaN, 1, 1, 1)));
}

}  // namespace
