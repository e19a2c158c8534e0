// Parametric one- and two-sample tests.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

using TwoSample = double(TV_STD*)(const double*, tv_long, const double*, tv_long, double*);

const std::vector<double> kX = {5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3};
const std::vector<double> kY = {6.4, 6.9, 5.9, 7.2, 6.6, 7.0};

// Reference values from R 4.2, x and y as kX and kY, options(digits = 17):
//   w <- t.test(x, y); pt(w$statistic, w$parameter)              Welch
//   s <- t.test(x, y, var.equal = TRUE); pt(s$statistic, s$parameter)
//   a <- var(x)/7; c <- var(y)/6; df <- (a+c)^2/(c^2/7 + a^2/8) - 2; pt(t, df)   Cochran-Cox
//   D <- 7*var(y) + 6*var(x); z <- (mean(x)-mean(y))*sqrt(42)/sqrt(D); pnorm(z)  Cramer
//   f <- var(y)/var(x); pf(f, 5, 6, lower.tail = FALSE)
// The statistics agree to the cancellation of the library's one-pass variance
// (Q - (k*mean)*mean; R takes two passes); the probabilities carry the accuracy
// of the library's t, F and normal distribution functions.
const tvtest::Tolerance kOnePassVsR = rel(1e-12);
TEST(ParametricTests, TwoSampleAgreeWithR) {
    const struct {
        const char* name;
        TwoSample test;
        double statistic, p;
    } cases[] = {
        {"Welch", WelchTest, -4.2506311048435457, 0.00071833361522690505},
        {"pooled", StudentUnpairedTest, -4.2452260721413619, 0.00068836627700433477},
        {"Cochran-Cox", CochranCoxTest, -4.2506311048435448, 0.00049289718151199094},
        {"Cramer", CramerTest, -4.2506311048435448, 1.0658450665976395e-05},
        {"F", FTest, 0.97012448132780038, 0.50293036217063813},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double p = -1;
        EXPECT_TRUE(within(c.test(kX.data(), 7, kY.data(), 6, &p), c.statistic, kOnePassVsR));
        EXPECT_TRUE(within(p, c.p, rel(1e-9)));
    }
}

// R: t.test(xp, yp, paired = TRUE) with xp <- c(5.1, 4.9, 6.2, 5.8, 6.0, 5.5),
// yp <- c(5.0, 5.2, 5.7, 5.9, 5.4, 5.1); o <- t.test(x, mu = 5); abs(o$statistic);
// Chen's statistic from its definition with mu0 = 5.
TEST(ParametricTests, PairedAndOneSampleAgreeWithR) {
    const std::vector<double> xp = {5.1, 4.9, 6.2, 5.8, 6.0, 5.5}, yp = {5.0, 5.2, 5.7, 5.9, 5.4, 5.1};
    double p = -1;
    EXPECT_TRUE(within(StudentPairedTest(xp.data(), 6, yp.data(), &p), 1.3693063937629144, kOnePassVsR));
    EXPECT_TRUE(within(p, 0.88539751322289117, rel(1e-9)));
    const double mu0 = 5.0;
    EXPECT_TRUE(within(StudentTest(kX.data(), 7, &mu0, &p), 2.997924593317836, kOnePassVsR));
    EXPECT_TRUE(within(p, 0.9879637028026147, rel(1e-9)));
    EXPECT_TRUE(within(ChenTest(kX.data(), 7, &mu0, &p), 3.0759752171699262, kOnePassVsR));
    EXPECT_TRUE(within(p, 0.99895092358200099, rel(1e-9)));
}

TEST(ParametricTests, SmallCasesAndDegenerateSamples) {
    const std::vector<double> x = {1, 2, 3}, y = {4, 5, 6};
    const double t = -3 / std::sqrt(2.0 / 3);
    double p = -1;
    EXPECT_TRUE(within(CochranCoxTest(x.data(), 3, y.data(), 3, &p), t, ulps(2)));
    EXPECT_TRUE(within(p, TDistribution(6, t), ulps(0)));  // df = (4/9)/(1/18) - 2
    EXPECT_TRUE(within(WelchTest(x.data(), 3, y.data(), 3, &p), t, ulps(2)));
    EXPECT_TRUE(within(p, TDistribution(4, t), ulps(0)));
    EXPECT_TRUE(within(StudentUnpairedTest(x.data(), 3, y.data(), 3, &p), t, ulps(2)));
    EXPECT_TRUE(within(p, TDistribution(4, t), ulps(0)));

    // Equal variances: FTest reports the degenerate case, not F = 1.
    p = -1;
    EXPECT_BITS(FTest(x.data(), 3, y.data(), 3, &p), 0.0);
    EXPECT_BITS(p, 0.5);
    // Every difference 1: no spread of the differences.
    p = -1;
    EXPECT_BITS(StudentPairedTest(y.data(), 3, x.data(), &p), 0.0);
    EXPECT_BITS(p, 0.5);
    // |t| whichever side mu0 is on.
    const double below = 0.0, above = 4.0;
    EXPECT_BITS(StudentTest(x.data(), 3, &below, &p), StudentTest(x.data(), 3, &above, &p));
    EXPECT_GE(p, 0.5);

    const std::vector<double> flat = {2, 2, 2};
    const struct {
        const char* name;
        TwoSample test;
    } degenerate[] = {{"Cochran-Cox", CochranCoxTest}, {"Welch", WelchTest}, {"pooled", StudentUnpairedTest},
                      {"Cramer", CramerTest}, {"F", FTest}, {"Pagurova", PagurovaTest}};
    for (const auto& c : degenerate) {
        SCOPED_TRACE(c.name);
        p = -1;
        EXPECT_BITS(c.test(flat.data(), 3, flat.data(), 3, &p), 0.0);
        EXPECT_BITS(p, 0.5);
    }
    // Transgression with a constant x returns 0 without reading y.
    EXPECT_BITS(Transgression(flat.data(), 3, nullptr, 3), 0.0);
}

TEST(ParametricTests, PagurovaCriticalValuesAndTail) {
    // c = 0 and c = 1 leave a single t quantile.
    EXPECT_TRUE(within(InversePagurovaDistribution(5, 8, 0, 0.05), InverseTDistribution(8, 0.975), rel(1e-12)));
    EXPECT_TRUE(within(InversePagurovaDistribution(5, 8, 1, 0.05), InverseTDistribution(5, 0.975), rel(1e-12)));
    // The tail inverts the critical value to the bisection's tolerance.
    const double crit = InversePagurovaDistribution(6, 9, 0.4, 0.1);
    EXPECT_NEAR(PagurovaDistribution(6, 9, 0.4, crit), 0.05, 1e-6);

    const std::vector<double> lower = {1.0, 2.5, 2.0, 3.1, 1.7}, upper = {3.9, 4.4, 2.8, 5.0, 4.1, 3.6};
    double p_lo = -1, p_hi = -1;
    const double z_lo = PagurovaTest(lower.data(), 5, upper.data(), 6, &p_lo);
    const double z_hi = PagurovaTest(upper.data(), 6, lower.data(), 5, &p_hi);
    EXPECT_LT(z_lo, 0.0);
    EXPECT_LT(p_lo, 0.5);
    EXPECT_GT(z_hi, 0.0);
    EXPECT_GT(p_hi, 0.5);
    double p = -1;
    const std::vector<double> a = {1, 2, 3}, b = {0, 2, 4};  // equal means
    EXPECT_BITS(PagurovaTest(a.data(), 3, b.data(), 3, &p), 0.0);
    EXPECT_BITS(p, 0.5);
}

// A NaN degree of freedom, weight or level gives NaN, not an end of a bracket.
TEST(ParametricTests, PagurovaNaNParametersGiveNaN) {
    const double nan = std::nan("");
    const double cases[][4] = {{nan, 9, 0.4, 0.1}, {6, nan, 0.4, 0.1}, {6, 9, nan, 0.1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(std::isnan(InversePagurovaDistribution(c[0], c[1], c[2], c[3])));
        EXPECT_TRUE(std::isnan(PagurovaDistribution(c[0], c[1], c[2], 2.0)));
    }
    EXPECT_TRUE(std::isnan(InversePagurovaDistribution(6, 9, 0.4, nan)));
}

}  // namespace
